// The in-memory form of one Java class file.
#pragma once

#include "classfile/Instruction.h"
#include "classfile/Attribute.h"
#include "classfile/Base.h"
#include "classfile/ConstantPool.h"
#include "classfile/Field.h"
#include "classfile/Method.h"
#include "classfile/Record.h"
#include "util/Array.h"
#include "util/List.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>

class EnumSwitchMaps;

/// One class file: constant pool, members, attributes, a few derived names, and the member
/// classes loaded with it. It owns all of these; cross references stay pool indices.
class ClassFile : public Base {
public:
    ClassFile() = default;
    virtual ~ClassFile() = default;

    /// The last InnerClasses attribute, or null.
    AttributeInnerClasses* GetInnerClassesAttribute() const {
        return static_cast<AttributeInnerClasses*>(FindAttribute(Attribute::kInnerClasses));
    }

    /// The last Signature attribute, or null.
    AttributeSignature* GetSignatureAttribute() const {
        return static_cast<AttributeSignature*>(FindAttribute(Attribute::kSignature));
    }

    /// The last BootstrapMethods attribute, or null.
    AttributeBootstrapMethods* GetBootstrapMethodsAttribute() const {
        return static_cast<AttributeBootstrapMethods*>(FindAttribute(Attribute::kBootstrapMethods));
    }

    /// The last Record attribute, or null; a class with one is a record.
    AttributeRecord* GetRecordAttribute() const {
        return static_cast<AttributeRecord*>(FindAttribute(Attribute::kRecord));
    }

    /// The last PermittedSubclasses attribute, or null; a class with one is sealed.
    AttributePermittedSubclasses* GetPermittedSubclassesAttribute() const {
        return static_cast<AttributePermittedSubclasses*>(FindAttribute(Attribute::kPermittedSubclasses));
    }

    uint16_t minorVersion = 0;
    uint16_t majorVersion = 0;
    uint32_t thisClass = 0;     ///< ConstantClass of this class
    uint32_t superClass = 0;    ///< ConstantClass of the super class, 0 for none
    Array<uint32_t> interfaces; ///< ConstantClass indices, in file order
    PtrArray<Field> fields;     ///< In file order
    PtrArray<Method> methods;   ///< In file order
    ConstantPool constantPool;

    wxString thisClassName;      ///< Internal name, such as a/b/Outer$Inner
    wxString superClassName;     ///< Internal name, empty when there is none
    wxString thisClassSignature; ///< "L" + thisClassName + ";"
    wxString packageName;        ///< thisClassName up to its last "/", empty in the unnamed package
    bool isInnerClass = false;   ///< The class's InnerClasses table lists it: a member, local or anonymous class

    PtrList<ClassFile> innerClasses; ///< Member classes loaded with this one, owned
    /// Member classes whose files could not be read, each as its quoted name, ": " and the
    /// reason; the writer marks them where the member classes stand.
    PtrList<wxString> unreadMembers;
    /// Why this member class could not be analysed; empty when it was. The writer prints the
    /// reason in its place instead of its declaration.
    wxString failure;
    FailureKind failureKind = FailureKind::kUnsupported; ///< The kind of failure, when failure is set
    /// The types of the generic casts the writer prints in this class's code, which its
    /// nodes name by position (Instruction::genericCast). Set by the generic-casts pass.
    wxArrayString genericCastTypes;
    Method* staticInitializer = nullptr; ///< The static "<clinit>", not owned, or null
    /// Neither final nor sealed itself, but a direct subclass or implementation of a sealed
    /// type that permits it: the source has to say non-sealed. Set by the pipeline.
    bool nonSealed = false;

    /// For an enum: one object creation per constant, in declaration order, taken from the
    /// array that initialises the synthetic values field; owned. Empty for other classes.
    PtrList<Instruction> enumValues;

    /// For an anonymous class (a digit right after the last "$"): the type it is written
    /// as, "L" + super class + ";" or, for a direct Object subclass, its first interface.
    wxString anonymousTypeSignature;

    /// For an anonymous class whose constructor only stores its captured values and passes
    /// parameters on to the super constructor: true, with the positions of the parameters
    /// the super constructor receives, in order, and of the captured fields (by name index)
    /// with the parameter each is filled from. The writer then prints the class where it is
    /// created; otherwise it keeps to a plain creation.
    bool anonymousCreationKnown = false;
    /// For a local class (a class declared in a method body, named in its InnerClasses
    /// row): that name, else empty. It is declarable when its one constructor is the
    /// implicit one, taking only the outer instance and captured values (the lists above
    /// then describe them); the writer declares it where the method first needs it.
    wxString localClassName;
    bool localClassDeclarable = false;
    /// For a declarable local class: the statement of its outer class's code right before
    /// which it is declared, or null (see declaredBefore). Not owned; set by the
    /// local-class-declarations pass.
    const Instruction* declarationSite = nullptr;
    /// For a declarable local class that only another local class's body creates: that other
    /// class, whose declaration this one's comes right before; else null.
    const ClassFile* declaredBefore = nullptr;
    List<uint32_t> anonymousSuperArguments;
    List<uint32_t> capturedFieldNames;
    List<uint32_t> capturedFieldArguments;
};
