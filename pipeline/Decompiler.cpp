// The decompiler driver: one class of a class source turned into Java text.
#include "pipeline/Decompiler.h"

#include "classfile/AccessFlags.h"
#include "analysis/SyntheticAccess.h"
#include "analysis/VariableNameGenerator.h"
#include "classfile/ClassFile.h"
#include "classfile/ClassFileUtil.h"
#include "classfile/ClassHierarchy.h"
#include "classfile/EnumSwitchMaps.h"
#include "loader/Loader.h"
#include "pipeline/DecompilationContext.h"
#include "pipeline/Passes.h"
#include "printer/Printer.h"
#include "util/Exception.h"
#include "writer/ClassWriter.h"
#include "writer/ReferenceMap.h"

#include <memory>
#include <stdexcept>

namespace {

wxString MethodName(const ClassFile& classFile, const Method& method) {
    const ConstantPool& pool = classFile.constantPool;
    return pool.GetConstantUtf8Text(method.nameIndex) + pool.GetConstantUtf8Text(method.descriptorIndex);
}

// Takes failure by value because it fills in the class and method names itself; callers set only
// kind, pass and message. The method keeps one copy and the log gets another on the heap.
void FailMethod(Method& method, const ClassFile& classFile, DecompilationContext& context, Failure failure) {
    failure.className = classFile.thisClassName;
    failure.method = MethodName(classFile, method);
    method.failed = 1;
    method.failure = failure;
    context.failures.Add(new Failure(failure));
}

// The form check of a class pass: before the methods are analysed every body is byte code;
// after, every body the method passes finished is structured.
void CheckBodies(const ClassFile& classFile, const ClassPass& pass) {
    for (const Method* method : classFile.methods) {
        if (method == nullptr || method->code == nullptr)
            continue;
        // Passes that need byte code accept nothing else. Later passes also let through failed
        // methods, whose form stays where the failing pass found it, and bodies still in byte code
        // because no method pass ran on them.
        bool fits = pass.needs == BodyForm::kByteCode
                        ? method->form == BodyForm::kByteCode
                        : method->failed || method->form == BodyForm::kByteCode || method->form == pass.needs;
        if (!fits)
            throw new InternalError(wxString::Format(wxT("%s needs %s bodies, but %s is a %s"),
                                                     wxString::FromUTF8(pass.name),
                                                     wxString::FromUTF8(Passes::FormName(pass.needs)),
                                                     ShortenForMessage(MethodName(classFile, *method)),
                                                     wxString::FromUTF8(Passes::FormName(method->form))));
    }
}

// A method the writer would print from its analysed body, but that no method pass reached
// (a class pass that analyses it was skipped), has no body to print: it is listed instead.
void FailUnanalysed(ClassFile& classFile, DecompilationContext& context) {
    for (Method* method : classFile.methods) {
        if (method == nullptr || method->code == nullptr || method->failed ||
            method->form != BodyForm::kByteCode)
            continue;
        // Synthetic and bridge methods are left alone, except those whose name starts with
        // lambda$: a synthetic lambda$main$0 still counts as shown.
        bool shown = (method->accessFlags & (kAccSynthetic | kAccBridge)) == 0 ||
                     classFile.constantPool.GetConstantUtf8Text(method->nameIndex).StartsWith(wxT("lambda$"));
        if (!shown)
            continue;
        Failure failure;
        failure.kind = FailureKind::kStopped;
        failure.pass = wxT("methods");
        failure.message = wxT("not analysed, a pass was skipped");
        FailMethod(*method, classFile, context, failure);
    }
}

// The class passes of scope on classFile, in list order, each after its form check.
void RunClassList(ClassFile& classFile, DecompilationContext& context, ClassPassScope scope) {
    uint32_t count = 0;
    const ClassPass* passes = Passes::ClassList(count);
    for (uint32_t i = 0; i < count; ++i) {
        const ClassPass& pass = passes[i];
        // The skip table is indexed by position in the whole list, so i must count passes of the
        // other scope too.
        if (pass.scope != scope || context.SkipsClassPass(i))
            continue;
        // Set before the form check, so that a body in the wrong form is reported under this
        // pass's name as well.
        context.classPass = pass.name;
        CheckBodies(classFile, pass);
        pass.run(classFile, context);
    }
}

// Depth is 0 for the unit and grows by one per nesting level. A throw at depth n + 1 is caught by
// the loop at depth n, which marks only that member; a throw at depth 0 has no handler here.
void RunClassPasses(ClassFile& classFile, DecompilationContext& context, uint32_t depth) {
    // Names the failure if the depth check below throws, before a class pass has run for this
    // class.
    context.classPass = "member-classes";
    if (depth > kMaxClassDepth)
        throw new DeserializationException(wxT("Member classes nested too deep"));
    for (ClassFile* member : classFile.innerClasses) {
        if (member == nullptr)
            continue;
        // A member class that cannot be analysed (nested too deep among them) is written as
        // its reason; the rest of the unit goes on.
        try {
            RunClassPasses(*member, context, depth + 1);
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
            // Nothing resets classPass when a pass throws, so it still names the pass that was
            // running.
            Failure failure = FailureOf(*e, wxString::FromUTF8(context.classPass));
            failure.className = member->thisClassName;
            member->failure = failure.Describe();
            member->failureKind = failure.kind;
            context.failures.Add(new Failure(failure));
        }
    }
    // Runs after the loop, so these passes find the member classes already processed or marked as
    // failed.
    RunClassList(classFile, context, ClassPassScope::kEachClass);
    FailUnanalysed(classFile, context);
}

} // namespace

void Decompiler::AnalyseMethod(Method& method, ClassFile& classFile, DecompilationContext& context) {
    MethodScratch scratch;
    MethodScratch* outer = context.method;
    // The previous scratch is put back at the end, so analysing one method while another is in
    // progress doesn't mix their state.
    context.method = &scratch;
    method.form = BodyForm::kByteCode;
    uint32_t count = 0;
    const MethodPass* passes = Passes::MethodList(count);
    for (uint32_t i = 0; i < count; ++i) {
        const MethodPass& pass = passes[i];
        if (context.SkipsMethodPass(i)) {
            // The form stays as it was, so a later pass that needs what the skipped one would have
            // left fails its form check, and this flag adds the cause to the message.
            scratch.afterSkip = true;
            continue;
        }
        // Methods without a body, such as abstract ones, get only the passes that declare they can
        // do without code.
        if (method.code == nullptr && !pass.withoutCode)
            continue;
        Failure failure;
        // Checked before each pass that would run, never inside one. The failure names the pass
        // about to start: a stop requested during the third is recorded against the fourth. A
        // method whose last pass has finished is not failed.
        if (context.StopRequested()) {
            failure.pass = wxString::FromUTF8(pass.name);
            failure.kind = FailureKind::kStopped;
            failure.message = wxT("the time budget ran out");
            FailMethod(method, classFile, context, failure);
            break;
        }
        bool failed = false;
        try {
            // A body in another form than the pass reads means an earlier pass broke its
            // promise (or was skipped): running the pass on it could only make things worse.
            if (method.code != nullptr && method.form != pass.needs)
                throw new InternalError(
                    wxString::Format(wxT("the pass needs a body in the form '%s', but it is '%s'%s"),
                                     wxString::FromUTF8(Passes::FormName(pass.needs)),
                                     wxString::FromUTF8(Passes::FormName(method.form)),
                                     scratch.afterSkip ? wxT(" (a pass before it was skipped)") : wxT("")));
            pass.run(method, classFile, context);
            // Advanced only once the pass has returned, so a throwing pass leaves the earlier form
            // in place.
            if (method.code != nullptr)
                method.form = pass.leaves;
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
            failure = FailureOf(*e, wxString::FromUTF8(pass.name));
            failed = true;
        } catch (const std::logic_error& e) {
            failure = FailureOf(e, wxString::FromUTF8(pass.name));
            failed = true;
        }
        if (failed) {
            FailMethod(method, classFile, context, failure);
            break;
        }
        // Both tests are needed: the pointer may be null, and calling an empty std::function
        // throws. A pass that failed has already left the loop, so it isn't reported here.
        if (context.afterMethodPass != nullptr && *context.afterMethodPass)
            (*context.afterMethodPass)(classFile, method, pass.name);
    }
    context.method = outer;
}

void Decompiler::RunPasses(ClassFile& unit, DecompilationContext& context) {
    // One object serves the unit and all its member classes. It lives on this stack frame, so the
    // context may point to it only during the run.
    SyntheticAccess access(&unit, context.loader);
    SyntheticAccess* outer = context.syntheticAccess;
    context.syntheticAccess = &access;
    RunClassPasses(unit, context, 0);
    RunClassList(unit, context, ClassPassScope::kUnit);
    context.syntheticAccess = outer;
}

// Analyses without writing text. The context has no hierarchy, switch maps, platform loader or
// stop request, so passes must cope with those being null.
void Decompiler::AnalyseClass(ReferenceMap& referenceMap, ClassFile& classFile, Loader* loader) {
    DecompilationContext context(loader, referenceMap);
    RunPasses(classFile, context);
}

void Decompiler::DecompileClass(Loader& loader, Printer& printer, const wxString& entryPath,
                                const std::atomic<bool>* stopRequest, wxArrayString* missingTypes,
                                Loader* platformLoader) {
    DecompileOptions options;
    options.platformLoader = platformLoader;
    options.stopRequest = stopRequest;
    options.missingTypes = missingTypes;
    DecompileClass(loader, printer, entryPath, options);
}

void Decompiler::DecompileClass(Loader& loader, Printer& printer, const wxString& entryPath,
                                const DecompileOptions& options) {
    std::unique_ptr<ClassFile> classFile(new ClassFile());
    ClassFileUtil::LoadClassFile(loader, entryPath, *classFile);
    // An empty class name after loading is taken as the sign that the entry could not be read.
    if (classFile->thisClassName.empty())
        throw new LoaderException(wxT("Can not load '") + entryPath + wxT("'."));
    ReferenceMap referenceMap;
    DecompilationContext context(&loader, referenceMap);
    // The context holds plain pointers to this and to the hierarchy below, so both must outlive
    // RunPasses.
    EnumSwitchMaps switchMaps(loader);
    context.enumSwitchMaps = &switchMaps;
    ClassHierarchy hierarchy;
    hierarchy.AddLoader(&loader);
    context.platformLoader = options.platformLoader;
    if (options.platformLoader != nullptr)
        hierarchy.AddLoader(options.platformLoader);
    // The shared headers are given the path without its suffix: a/B.class has 9 characters, and
    // dropping 6 leaves a/B.
    if (options.sharedHeaders != nullptr)
        hierarchy.UseShared(options.sharedHeaders, options.sharedView,
                            entryPath.EndsWith(wxS(".class")) ? entryPath.Left(entryPath.length() - 6) : entryPath);
    context.hierarchy = &hierarchy;
    context.stopRequest = options.stopRequest;
    if (options.afterMethodPass)
        context.afterMethodPass = &options.afterMethodPass;
    if (options.skippedPasses != nullptr)
        for (const wxString& name : *options.skippedPasses) {
            wxString error;
            // A name that Skip rejects ends the call before any analysis, with the error text it
            // supplied.
            if (!Passes::Skip(&context, name, error))
                throw new Exception(error);
        }
    RunPasses(*classFile, context);
    if (options.missingTypes != nullptr)
        *options.missingTypes = hierarchy.GetMissing();
    ClassWriter::WriteClass(referenceMap, printer, *classFile);
    // Has to follow WriteClass, since the list comes from what the printer was told while writing,
    // not from context.failures.
    if (options.failures != nullptr)
        printer.TakeReportedFailures(*options.failures);
}
