// The decompiler's passes, in the order they run: read this first.
//
// A class file becomes Java text in three stages. Every class of the unit (member classes
// first, depth first) runs the class passes below in order; the pass "methods" among them
// runs the method passes on each method. Then the unit passes run once, and the class
// writer prints the result. Each pass states the body form it needs and leaves; the driver
// (Decompiler.cpp) checks the form before running a pass, contains its failures and reads
// the stop request between passes.
#include "pipeline/Passes.h"

#include "classfile/AccessFlags.h"
#include "analysis/ExpressionReconstruction.h"
#include "analysis/InstanceOfPatterns.h"
#include "analysis/InstructionListBuilder.h"
#include "analysis/LocalVariableAnalysis.h"
#include "classfile/Opcodes.h"
#include "analysis/SyntheticAccess.h"
#include "analysis/VariableNameGenerator.h"
#include "classfile/ClassFile.h"
#include "pipeline/ClassPasses.h"
#include "pipeline/DecompilationContext.h"
#include "pipeline/Decompiler.h"
#include "structure/CompilerScaffolding.h"
#include "structure/DupStoreDeclarations.h"
#include "structure/ForEachLoops.h"
#include "structure/StructureMethod.h"
#include "structure/TryWithResources.h"
#include "writer/FieldNameGenerator.h"
#include "writer/GenericCasts.h"
#include "writer/ReferenceMap.h"
#include "writer/ReferenceWriter.h"
#include "writer/WritingPasses.h"

#include <cstring>
#include <memory>

namespace {

// ---- Method passes ----

void BuildInstructions(Method& method, ClassFile& classFile, DecompilationContext& context) {
    // The typed instructions go into the per-method scratch, not into the method, because
    // LocalVariablesPass needs them again one pass later. This row has withoutCode false, so the
    // pass is not meant for an abstract or native method.
    BuildInstructionList(&classFile, &method, &context.method->typedInstructions);
}

// The one method pass whose row has withoutCode set: an abstract or native method has no body to
// rewrite, but its parameters still need types and names. It therefore has to cope with a null
// method.code, which the other passes need not do.
void LocalVariablesPass(Method& method, ClassFile& classFile, DecompilationContext& context) {
    // A generator per method gives the same names as one per class: its field names are the
    // class's, and the names given in a method are forgotten before the next one.
    context.method->names.reset(new VariableNameGenerator(classFile));
    // Without code the instructions pass has not filled typedInstructions for this method, so null
    // is handed over instead of the scratch list. The hierarchy is only given along with real
    // instructions.
    if (method.code == nullptr)
        AnalyzeLocalVariables(&classFile, &method, context.method->names.get(), nullptr);
    else
        AnalyzeLocalVariables(&classFile, &method, context.method->names.get(),
                              &context.method->typedInstructions, context.hierarchy);
}

void SyntheticAccessPass(Method& method, ClassFile& classFile, DecompilationContext& context) {
    // The context may carry no accessor table. The accessor calls then stay in the body as
    // ordinary calls, and the pass succeeds without changing anything.
    if (context.syntheticAccess != nullptr)
        context.syntheticAccess->Rewrite(classFile, method);
}

void ExpressionsPass(Method& method, ClassFile& classFile, DecompilationContext&) {
    // The two steps share one pass name: skipping "expressions" leaves out both, and a failure in
    // either is reported under that name. The patterns are sought second, in the trees the
    // reconstruction has already rebuilt.
    ReconstructExpressions(&classFile, &method);
    MakeInstanceOfPatterns(&classFile, &method);
}

// Declared ahead because of a cycle: TryBlocksPass asks about a row of kMethodPasses, while that
// table, defined further down, needs the address of TryBlocksPass.
bool SkipsMethodPass(const DecompilationContext& context, const char* name);

void TryBlocksPass(Method& method, ClassFile& classFile, DecompilationContext& context) {
    // A jump to the return that ends the code is a return; taken before the try blocks are
    // cut out, since one of them may end with it.
    context.method->returnOffset = MethodReturnOffset(method);
    // Tells ControlFlowPass to use the offset taken here. If it computed the offset again at that
    // point, it would look at a list whose last statement may already have moved into a try block.
    context.method->returnOffsetKnown = true;
    // The blocks cut out are prepared by the list preparation's step as they are cut out, so
    // that leaving out that step leaves every list of the method unprepared.
    StructureExceptionBlocks(&classFile, &method, !SkipsMethodPass(context, "structuring.lists"));
}

// The lists nested in the top list were prepared by the step before, as it cut them out.
void ListPreparationPass(Method& method, ClassFile& classFile, DecompilationContext&) {
    // An empty top list has nothing to prepare and is passed over.
    if (!method.instructions.IsEmpty())
        PrepareList(method.instructions, &classFile, 0);
}

// The only method pass that takes a flat list and leaves a structured body. Every later row needs
// kStructured, so if this one is skipped, the driver's form check stops the method at the next
// pass that runs and marks it failed.
void ControlFlowPass(Method& method, ClassFile&, DecompilationContext& context) {
    // The scratch carries values between passes of one method: the return offset comes in from
    // TryBlocksPass, and the labels go out to LabelsPass.
    MethodScratch& scratch = *context.method;
    // A conditional expression the list preparation did not rebuild (it was skipped) would
    // be taken apart into statements that mean something else.
    if (scratch.afterSkip)
        for (Instruction* statement : method.instructions)
            ForEachNodeInStatement(statement, [](const Instruction* nested) {
                // Raising gives up this method only: the driver marks it failed with this pass's
                // name and message and it is listed as byte code. The exception is thrown as a
                // pointer, the form in which it has to be caught.
                if (nested->opcode == TERNARYOPSTORE)
                    throw new UnexpectedInstructionException(wxT("Unresolved conditional expression"));
            });
    // Reached when the try-blocks pass did not run. No block has been cut out by it then, so the
    // end of the top list is still the end of the code.
    if (!scratch.returnOffsetKnown)
        scratch.returnOffset = MethodReturnOffset(method);
    StructureMethodRegion(&method, scratch.labels, scratch.returnOffset);
}

void DeclarationNamesPass(Method& method, ClassFile& classFile, DecompilationContext&) {
    RenameDeclarations(&classFile, &method);
}

void LabelsPass(Method& method, ClassFile&, DecompilationContext& context) {
    // Works on the labels that StructureMethodRegion was given in ControlFlowPass, so this pass
    // has to stay behind that one and use the same scratch.
    PlaceLabels(&method, context.method->labels);
}

void ScaffoldingPass(Method& method, ClassFile& classFile, DecompilationContext& context) {
    // The switch maps belong to the context, not to the method or its class, so they outlast this
    // call and serve the other methods analysed with the same context.
    CompilerScaffolding::Rewrite(classFile, method, context.enumSwitchMaps);
}

void TryWithResourcesPass(Method& method, ClassFile& classFile, DecompilationContext&) {
    TryWithResources::Rewrite(classFile, method);
}

void ForEachPass(Method& method, ClassFile& classFile, DecompilationContext&) {
    ForEachLoops::Rewrite(classFile, method);
}

void DupStoreDeclarationsPass(Method& method, ClassFile& classFile, DecompilationContext&) {
    // Reads method.code without a null check. That holds because the row's withoutCode is false;
    // setting it to true would need a check here.
    AddDupStoreDeclarations(&classFile, &method.localVariables, method.code->GetSize(), &method.instructions);
}

constexpr BodyForm kByteCode = BodyForm::kByteCode;
constexpr BodyForm kFlat = BodyForm::kFlat;
constexpr BodyForm kStructured = BodyForm::kStructured;

// Row order is run order, and each row's needs must equal the form the rows before it leave: byte
// code, then flat, then structured from structuring.control-flow on. A new pass on flat lists
// therefore goes above that row. The row's position also serves as its index into the context's
// skip flags, and the part of a name before a dot is the group that Skip accepts.
const MethodPass kMethodPasses[] = {
    {"instructions",
     "code bytes => one instruction tree per statement, operands folded in, jumps as branches", kByteCode,
     kFlat, false, BuildInstructions},
    {"local-variables",
     "slot loads and stores => typed, named variables (table rows split, merged or made up)", kFlat, kFlat,
     true, LocalVariablesPass},
    {"synthetic-access", "Outer.access$000(o) => o.field, and the other accessor calls javac generates",
     kFlat, kFlat, false, SyntheticAccessPass},
    {"expressions", "dup/store sequences => ++, compound assignments, new, conditionals, concatenations",
     kFlat, kFlat, false, ExpressionsPass},
    {"structuring.try-blocks",
     "exception table ranges and monitors => try/catch/finally and synchronized blocks", kFlat, kFlat, false,
     TryBlocksPass},
    {"structuring.lists",
     "branch chains, class-literal caches, gotos to the next statement => conditions, literals", kFlat, kFlat,
     false, ListPreparationPass},
    {"structuring.control-flow",
     "branches and gotos => loops, if/else, switches, declarations, break/continue/return", kFlat,
     kStructured, false, ControlFlowPass},
    {"structuring.names", "a second variable of a name in scope => the name with a number", kStructured,
     kStructured, false, DeclarationNamesPass},
    {"structuring.labels", "labelled jumps => labels on the loops and blocks they leave", kStructured,
     kStructured, false, LabelsPass},
    {"scaffolding", "switch maps, hash switches, $assertionsDisabled tests => switch on enum/String, assert",
     kStructured, kStructured, false, ScaffoldingPass},
    {"try-with-resources", "try/finally closing a resource with suppressed exceptions => try (R r = ...)",
     kStructured, kStructured, false, TryWithResourcesPass},
    {"for-each", "iterator or index loops over a temporary => for (T x : values)", kStructured, kStructured,
     false, ForEachPass},
    {"dup-store-declarations", "temporaries kept by a dup store => declared variables", kStructured,
     kStructured, false, DupStoreDeclarationsPass},
};

// Turns a name into its row index, since the context keeps skip flags by position:
// "structuring.lists" is row 5, counted from 0. An unknown name gives false, as if the pass were
// to run, so renaming a row means changing the strings that callers pass here too.
bool SkipsMethodPass(const DecompilationContext& context, const char* name) {
    for (uint32_t i = 0; i < sizeof kMethodPasses / sizeof kMethodPasses[0]; ++i)
        if (std::strcmp(kMethodPasses[i].name, name) == 0)
            return context.SkipsMethodPass(i);
    return false;
}

// ---- Class passes ----

void FieldNamesPass(ClassFile& classFile, DecompilationContext&) {
    // Has to come before the methods pass, because the variable name generator made there for each
    // method works with the class's field names. Declared fields are settled first, then the names
    // used in references to fields.
    FieldNameGenerator::ResolveDuplicateFieldNames(classFile);
    FieldNameGenerator::ResolveDuplicateFieldReferenceNames(classFile);
}

void ConstructorSignaturesPass(ClassFile& classFile, DecompilationContext&) {
    // Returns early only for a class that is neither anonymous nor an enum; its constructors keep
    // the generic signatures they have.
    if (classFile.anonymousTypeSignature.empty() && (classFile.accessFlags & kAccEnum) == 0)
        return;
    // javac gives the constructor of a capturing anonymous class, and every enum
    // constructor, a generic signature without the synthetic parameters; its slots are
    // those of the descriptor.
    for (Method* method : classFile.methods) {
        // Entries of the method list may be null, so that test comes before the name is read.
        // Constructors are recognised by the fixed name the class file format gives them.
        if (method == nullptr ||
            classFile.constantPool.GetConstantUtf8Text(method->nameIndex) != wxT("<init>"))
            continue;
        auto* signature = static_cast<AttributeSignature*>(method->FindAttribute(Attribute::kSignature));
        // A descriptor is also a valid signature, so pointing the attribute at it is enough. For
        // an enum constructor E(int) the signature is (I)V but the descriptor is
        // (Ljava/lang/String;II)V: afterwards both list three parameters, and the int is matched
        // with slot 3 instead of slot 1. Type arguments in the old signature are given up for
        // this.
        if (signature != nullptr)
            signature->signatureIndex = method->descriptorIndex;
    }
}

void MethodReferencesPass(ClassFile& classFile, DecompilationContext&) {
    ClassPasses::PrepareMethodReferences(classFile);
}

void MethodsPass(ClassFile& classFile, DecompilationContext& context) {
    // Takes methods with neither flag, while LambdaBodiesPass demands the synthetic one, so no
    // method is analysed by both. A failing method does not end the loop, since AnalyseMethod
    // contains the failure.
    for (Method* method : classFile.methods)
        if (method != nullptr && (method->accessFlags & (kAccSynthetic | kAccBridge)) == 0)
            Decompiler::AnalyseMethod(*method, classFile, context);
}

// The synthetic lambda$ methods are not shown, but their bodies are printed where the
// lambda is created, so they are analysed like the methods that are.
void LambdaBodiesPass(ClassFile& classFile, DecompilationContext& context) {
    for (Method* method : classFile.methods) {
        // The masked comparison wants synthetic set and bridge clear: flags 0x1000 pass, 0x1040 (a
        // synthetic bridge) do not. The name test then drops other synthetic methods, such as
        // access$000.
        if (method == nullptr || (method->accessFlags & (kAccSynthetic | kAccBridge)) != kAccSynthetic ||
            method->code == nullptr ||
            !classFile.constantPool.GetConstantUtf8Text(method->nameIndex).StartsWith(wxT("lambda$")))
            continue;
        Decompiler::AnalyseMethod(*method, classFile, context);
        if (method->failed)
            continue; // written as a call of the lambda method
        // "...; return;" => "..."
        PtrList<Instruction>& body = method->instructions;
        // Only a void return in last place goes; a return of a value has another opcode, and a
        // return earlier in the body still matters. RemoveAt hands the instruction back to the
        // caller, hence the delete.
        if (!body.IsEmpty() && body.GetLast() != nullptr && body.GetLast()->opcode == kReturn)
            delete body.RemoveAt(body.GetCount() - 1);
    }
}

void AssertionStatusPass(ClassFile& classFile, DecompilationContext&) {
    // A class may have no static initialiser, and a failed one is written as byte code, so there
    // are no statements to take the assignment from.
    if (classFile.staticInitializer != nullptr && !classFile.staticInitializer->failed)
        CompilerScaffolding::RemoveAssertionStatusInitialisation(classFile);
}

void AnonymousCreationPass(ClassFile& classFile, DecompilationContext&) {
    ClassPasses::RecordAnonymousCreation(classFile);
}

void FieldValuesPass(ClassFile& classFile, DecompilationContext&) {
    // Runs before method-trims in the table, so it sees the constructors with their super() call
    // still in place.
    ClassPasses::MoveFieldInitialValues(classFile);
}

void MethodTrimsPass(ClassFile& classFile, DecompilationContext&) {
    ClassPasses::TrimMethodBodies(classFile);
}

void AnonymousInitialisersPass(ClassFile& classFile, DecompilationContext& context) {
    // The flag is tested first, so the constructor body is prepared only for a class still marked.
    // When the preparation fails the flag is cleared, and later steps no longer treat the creation
    // as known.
    if (classFile.anonymousCreationKnown && !ClassPasses::PrepareAnonymousInitialiser(classFile))
        classFile.anonymousCreationKnown = false;
    if (classFile.localClassDeclarable && !ClassPasses::PrepareAnonymousInitialiser(classFile))
        classFile.localClassDeclarable = false;
    // Tests the flag again because the step above may just have cleared it. Only a class that can
    // still be declared locally is entered under its local name, in the same reference map that
    // ReferencesPass fills later for the whole unit.
    if (classFile.localClassDeclarable)
        context.referenceMap.AddLocalClass(classFile.thisClassName, classFile.localClassName);
}

void EnumValuesPass(ClassFile& classFile, DecompilationContext&) {
    // The enum flag is checked here so that MoveEnumValues is not called for other classes.
    if ((classFile.accessFlags & kAccEnum) != 0)
        ClassPasses::MoveEnumValues(classFile);
}

void NonSealedPass(ClassFile& unit, DecompilationContext& context) {
    ClassPasses::MarkNonSealed(unit, context.loader);
}

void ReferencesPass(ClassFile& unit, DecompilationContext& context) {
    // Has to follow the class passes of every class, since AnonymousInitialisersPass enters the
    // local classes into this map.
    ReferenceWriter::CollectReferences(context.referenceMap, unit);
}

void HidingNamesPass(ClassFile& unit, DecompilationContext&) {
    WritingPasses::RenameHidingVariables(unit);
}

void LocalClassesPass(ClassFile& unit, DecompilationContext&) {
    WritingPasses::PlaceLocalClassDeclarations(unit);
}

void GenericCastsPass(ClassFile& unit, DecompilationContext& context) {
    // Uses the hierarchy that LocalVariablesPass typed the variables with, so both decide about
    // supertypes from the same source.
    GenericCasts::Decide(unit, context.hierarchy);
}

constexpr ClassPassScope kEachClass = ClassPassScope::kEachClass;
constexpr ClassPassScope kUnit = ClassPassScope::kUnit;

// Rows up to "methods" need byte code, and those after it need structured bodies, so a row's place
// relative to "methods" decides what it can read. The rows for each class stand before the unit
// rows, matching the order in which the driver runs the two scopes. As with the method passes, the
// position is the index of the skip flag.
const ClassPass kClassPasses[] = {
    {"field-names", "two fields of one name (obfuscated code) => distinct names", kEachClass, kByteCode,
     false, FieldNamesPass},
    {"constructor-signatures",
     "an anonymous or enum constructor's generic signature => its descriptor's slots", kEachClass, kByteCode,
     false, ConstructorSignaturesPass},
    {"method-references", "method descriptors of the constant pool => parameter and return types", kEachClass,
     kByteCode, false, MethodReferencesPass},
    {"methods", "each method that is neither synthetic nor a bridge => its statements (the method passes)",
     kEachClass, kByteCode, true, MethodsPass},
    {"lambda-bodies", "synthetic lambda$ methods => their statements (the method passes), written where used",
     kEachClass, kStructured, false, LambdaBodiesPass},
    {"assertion-status", "static { $assertionsDisabled = !C.class.desiredAssertionStatus(); } => nothing",
     kEachClass, kStructured, false, AssertionStatusPass},
    {"anonymous-creation", "an anonymous class's constructor => the creation's arguments and captured values",
     kEachClass, kStructured, false, AnonymousCreationPass},
    {"field-values", "leading field assignments of static {} and the constructors => field initial values",
     kEachClass, kStructured, false, FieldValuesPass},
    {"method-trims", "super(); ...; return; => ...", kEachClass, kStructured, false, MethodTrimsPass},
    {"anonymous-initialisers", "an anonymous or local class's constructor body => its instance initialiser",
     kEachClass, kStructured, false, AnonymousInitialisersPass},
    {"enum-values", "$VALUES = new E[] {new E(\"A\", 0), ...} => the enum constants A, ...", kEachClass,
     kStructured, false, EnumValuesPass},
    {"non-sealed", "a subclass a sealed type permits, neither final nor sealed => marked non-sealed", kUnit,
     kStructured, false, NonSealedPass},
    {"references", "the types the unit names => its imports and the names it writes them by", kUnit,
     kStructured, false, ReferencesPass},
    {"hiding-names", "a body variable named like a value its creation captures => the name with a number", kUnit,
     kStructured, false, HidingNamesPass},
    {"local-classes", "a local class's creations and variables => its declaration before the first that needs it",
     kUnit, kStructured, false, LocalClassesPass},
    {"generic-casts", "a value erasure left as Object where a T or List<T> is expected => ((T) value)", kUnit,
     kStructured, false, GenericCastsPass},
};

// Marks the passes called name, or of the group name, in skips (may be null); true when
// there was one.
template <class Pass, uint32_t N>
bool MarkSkipped(const Pass (&passes)[N], const wxString& name, List<uint8_t>* skips) {
    bool matched = false;
    for (uint32_t i = 0; i < N; ++i) {
        wxString passName = wxString::FromUTF8(passes[i].name);
        // The dot is added before comparing, so "structuring" takes in "structuring.lists" but
        // "struct" matches nothing, and "for" does not catch "for-each".
        if (passName != name && !passName.StartsWith(name + wxT(".")))
            continue;
        matched = true;
        // With no list to mark, the loop still records the match, which lets Skip check a name
        // without a context.
        if (skips == nullptr)
            continue;
        // Grows the list to one zero per pass before indexing into it. On a later match or a later
        // call it is already full, so the loop does nothing and earlier marks stay.
        while (skips->GetCount() < N)
            skips->Add(0);
        (*skips)[i] = 1;
    }
    return matched;
}

} // namespace

const MethodPass* Passes::MethodList(uint32_t& count) {
    // The count is derived from the array, so adding a row needs no change here. The returned
    // pointer is to static storage: it stays valid, and the caller must not free it.
    count = sizeof kMethodPasses / sizeof kMethodPasses[0];
    return kMethodPasses;
}

const ClassPass* Passes::ClassList(uint32_t& count) {
    count = sizeof kClassPasses / sizeof kClassPasses[0];
    return kClassPasses;
}

bool Passes::Skip(DecompilationContext* context, const wxString& name, wxString& error) {
    // Runs before anything is marked, so a refusal leaves the context as it was. Only the exact
    // name is compared, so a required pass placed in a group could still be skipped through the
    // group's name.
    for (const ClassPass& pass : kClassPasses)
        if (pass.required && name == wxString::FromUTF8(pass.name)) {
            error = wxString::Format(
                wxT("The pass '%s' can not be skipped: skip the method passes it runs instead."), name);
            return false;
        }
    bool matched =
        MarkSkipped(kMethodPasses, name, context != nullptr ? &context->skippedMethodPasses : nullptr);
    // The call stands left of || on purpose. With matched first, a hit among the method passes
    // would short-circuit the expression and the class passes of that name would never be marked.
    matched = MarkSkipped(kClassPasses, name, context != nullptr ? &context->skippedClassPasses : nullptr) ||
              matched;
    // error is written only when the result is false; on success the caller's string keeps what it
    // held.
    if (!matched)
        error = wxString::Format(wxT("There is no pass '%s' (vorlek-cli print --passes lists them)."), name);
    return matched;
}

const char* Passes::FormName(BodyForm form) {
    switch (form) {
    case BodyForm::kByteCode:
        return "byte code";
    case BodyForm::kFlat:
        return "flat list";
    case BodyForm::kStructured:
        return "structured";
    }
    // Reached only for a value outside the enumerators. With no default in the switch, a compiler
    // can warn when a new form has no case.
    return "?";
}

wxString Passes::Describe() {
    wxString text;
    auto line = [&text](const wxString& name, const wxString& forms, const char* rewrite) {
        // Both columns are padded to 26 characters, and longer text is not cut but pushes the rest
        // to the right. The longest entries just fit: "structuring.control-flow" with its
        // two-space indent, and "[structured -> structured]". A longer name needs a wider column.
        text += wxString::Format(wxT("  %-26s %-26s %s\n"), name, forms, wxString::FromUTF8(rewrite));
    };
    text += wxT("Class passes, on every class of the unit, member classes first:\n");
    for (const ClassPass& pass : kClassPasses) {
        if (pass.scope != ClassPassScope::kEachClass)
            continue;
        // FormName returns a narrow string; wxString::Format converts it for %s even though the
        // format itself is wide.
        line(wxString::FromUTF8(pass.name), wxString::Format(wxT("[bodies %s]"), FormName(pass.needs)),
             pass.rewrite);
        // The method passes are listed beneath the row that runs them. The lambda-bodies row runs
        // the same list, but it is not repeated there.
        if (std::strcmp(pass.name, "methods") != 0)
            continue;
        for (const MethodPass& method : kMethodPasses)
            line(wxString(wxT("  ")) + wxString::FromUTF8(method.name),
                 wxString::Format(wxT("[%s -> %s]"), FormName(method.needs), FormName(method.leaves)),
                 method.rewrite);
    }
    text += wxT("Unit passes, once on the whole unit:\n");
    // A second walk over the same table, so the unit passes appear under their own heading and
    // still in run order.
    for (const ClassPass& pass : kClassPasses)
        if (pass.scope == ClassPassScope::kUnit)
            line(wxString::FromUTF8(pass.name), wxString::Format(wxT("[bodies %s]"), FormName(pass.needs)),
                 pass.rewrite);
    text += wxT("Then the class writer prints the unit.\n");
    return text;
}
