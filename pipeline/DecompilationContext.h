// What every pass of one decompilation is handed besides the class or method it works on.
#pragma once

#include "classfile/Instruction.h"
#include "analysis/VariableNameGenerator.h"
#include "structure/StructureMethod.h"
#include "util/Failure.h"
#include "util/List.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class ClassFile;
class ClassHierarchy;
class EnumSwitchMaps;
class Loader;
class Method;
class ReferenceMap;
class SyntheticAccess;

/// The state of one method's run through the method passes that one pass leaves for a
/// later one; made fresh for each method and dropped after its last pass.
struct MethodScratch {
    MethodScratch() : labels(128) {}

    /// The builder's typed loads and stores, for the variable analysis; not owned.
    List<Instruction*> typedInstructions{10};
    std::unique_ptr<VariableNameGenerator> names; ///< Names given to the method's variables so far
    LabelSet labels;                ///< Labels the structured jumps need, placed by the last structuring step
    int32_t returnOffset = -1;      ///< The return ending the flat list, or -1
    bool returnOffsetKnown = false; ///< returnOffset was taken before try blocks were cut out
    bool afterSkip = false;         ///< A pass before the current one was skipped
};

/// One decompilation's shared state, passed explicitly to every pass: nothing of it lives in
/// the model or in globals, so two decompilations may run on two threads at once.
class DecompilationContext {
public:
    DecompilationContext(Loader* loader, ReferenceMap& referenceMap)
        : loader(loader), referenceMap(referenceMap) {}

    DecompilationContext(const DecompilationContext&) = delete;
    DecompilationContext& operator=(const DecompilationContext&) = delete;

    /// True once whoever runs the decompilation asked it to stop (the time budget ran out).
    bool StopRequested() const {
        return stopRequest != nullptr && stopRequest->load(std::memory_order_relaxed);
    }

    /// Whether the pass at index of the method list (or the class list) was asked to be
    /// left out; see Passes::Find.
    bool SkipsMethodPass(uint32_t index) const {
        return index < skippedMethodPasses.GetCount() && skippedMethodPasses[index] != 0;
    }
    bool SkipsClassPass(uint32_t index) const {
        return index < skippedClassPasses.GetCount() && skippedClassPasses[index] != 0;
    }

    Loader* loader;             ///< Reads the unit's classes and the classes they refer to; may be null
    ReferenceMap& referenceMap; ///< The classes the unit refers to and how they are written
    Loader* platformLoader = nullptr; ///< The platform's classes, owned by the caller; may be null
    SyntheticAccess* syntheticAccess = nullptr;     ///< Accessor methods of the unit's classes; may be null
    EnumSwitchMaps* enumSwitchMaps = nullptr;       ///< Switch maps of the unit's enum switches; may be null
    ClassHierarchy* hierarchy = nullptr;            ///< Supertypes of the classes the unit meets; may be null
    const std::atomic<bool>* stopRequest = nullptr; ///< Read between passes; not owned, may be null
    List<uint8_t> skippedMethodPasses;              ///< Per method pass: 1 to leave it out
    List<uint8_t> skippedClassPasses;               ///< Per class pass: 1 to leave it out
    FailureLog failures;             ///< Every failure the passes' containment caught, in order
    MethodScratch* method = nullptr; ///< The scratch state of the method being analysed, or null
    const char* classPass = nullptr; ///< The class pass running, for the reason of a failed member class
    /// Called after each method pass (not owned, may be null).
    const std::function<void(const ClassFile&, const Method&, const char*)>* afterMethodPass = nullptr;
};
