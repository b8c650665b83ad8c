// Reading class files into the model, and loading a class with its member classes.
#pragma once

#include "classfile/Annotation.h"
#include "classfile/Attribute.h"
#include "classfile/ClassFile.h"
#include "classfile/Constant.h"
#include "classfile/ConstantPool.h"
#include "util/Array.h"
#include "util/ClassFileInput.h"

#include <wx/stream.h>
#include <wx/string.h>

class Loader;

/// The class file reader. Every operation reads forward from the input's current position.
/// Format errors raise DeserializationException, a short input IOException and an index
/// outside a container OutOfBoundException; a partly filled ClassFile is left to the caller.
class ClassFileUtil {
public:
    /// Loads entryPath (an internal name + ".class") and, recursively, its member classes
    /// into the empty classFile. A member class the loader cannot supply is left out.
    static void LoadClassFile(Loader& loader, const wxString& entryPath, ClassFile& classFile);

    /// Reads one class file from stream and deletes the stream, also when reading fails.
    static void ReadClassFile(wxInputStream* stream, ClassFile& classFile);

    /// Reads a whole class file.
    static void DeserializeClassFile(ClassFileInput& input, ClassFile& classFile);

    /// Reads a class file up to its interfaces: versions, constant pool, access flags, this
    /// class, super class and interfaces; the rest of the input is left unread.
    static void DeserializeClassHeader(ClassFileInput& input, ClassFile& classFile);

    static void DeserializeConstantPool(ClassFileInput& input, ConstantPool& constantPool);
    static void DeserializeInterfaces(ClassFileInput& input, ClassFile& classFile);
    static void DeserializeFields(ClassFileInput& input, ClassFile& classFile);
    static void DeserializeMethods(ClassFileInput& input, ClassFile& classFile);
    static void DeserializeAttributes(ClassFileInput& input, ConstantPool& constantPool,
                                      PtrArray<Attribute>& attributes);
    static void DeserializeAnnotations(ClassFileInput& input, PtrArray<Annotation>& annotations);
    /// Reads one element value; the caller owns the result.
    static ElementValue* DeserializeElementValue(ClassFileInput& input);

    /// The light reader of the input checks: fills constants (sized to the pool count) with
    /// the UTF-8 and class entries only, the other slots stay null.
    static void DeserializeConstants(ClassFileInput& input, PtrArray<Constant>& constants);
};
