// Questions about the control flow of a method's raw byte code.
#include "structure/ByteCodeFlow.h"

#include "classfile/Opcodes.h"
#include "util/List.h"

namespace {

// What one instruction does with the slot, and how long it is.
struct Step {
    int32_t length = 0; ///< Bytes of the instruction, 0 when it cannot be decoded
    bool reads = false;
    bool writes = false;
    bool ends = false;      ///< No next instruction: return, athrow, goto, switch
    bool unknown = false;   ///< A subroutine call or return: where it goes on is not followed
};

int32_t U1(const AttributeCode::Code& code, int64_t at) {
    return at >= 0 && at < int64_t(code.GetSize()) ? code[uint32_t(at)] : -1;
}

int32_t U2(const AttributeCode::Code& code, int64_t at) {
    int32_t high = U1(code, at);
    int32_t low = U1(code, at + 1);
    return high < 0 || low < 0 ? -1 : (high << 8) | low;
}

bool S4(const AttributeCode::Code& code, int64_t at, int32_t* value) {
    uint32_t result = 0;
    for (int k = 0; k < 4; ++k) {
        int32_t byte = U1(code, at + k);
        if (byte < 0)
            return false;
        result = (result << 8) | uint32_t(byte);
    }
    *value = int32_t(result);
    return true;
}

// A load or store of index, of one slot or (long, double) two.
void Access(Step& step, int32_t index, bool wide, bool store, int32_t slot) {
    bool touches = index == slot || (wide && index + 1 == slot);
    if (!touches)
        return;
    if (store)
        step.writes = true;
    else
        step.reads = true;
}

bool IsTwoSlot(int32_t kind) { return kind == 1 || kind == 3; } // lload/dload, lstore/dstore

// Decodes the instruction at pc; the jump targets go to targets.
Step Decode(const AttributeCode::Code& code, int32_t pc, int32_t slot, List<int32_t>& targets) {
    Step step;
    int32_t opcode = U1(code, pc);
    if (opcode < 0)
        return step;
    if (opcode >= kIload && opcode <= kAload) {
        Access(step, U1(code, pc + 1), IsTwoSlot(opcode - kIload), false, slot);
        step.length = 2;
    } else if (opcode >= kIload0 && opcode <= kAload3) {
        Access(step, (opcode - kIload0) % 4, IsTwoSlot((opcode - kIload0) / 4), false, slot);
        step.length = 1;
    } else if (opcode >= kIstore && opcode <= kAstore) {
        Access(step, U1(code, pc + 1), IsTwoSlot(opcode - kIstore), true, slot);
        step.length = 2;
    } else if (opcode >= kIstore0 && opcode <= kAstore3) {
        Access(step, (opcode - kIstore0) % 4, IsTwoSlot((opcode - kIstore0) / 4), true, slot);
        step.length = 1;
    } else if (opcode == kIinc) {
        Access(step, U1(code, pc + 1), false, false, slot);
        step.length = 3;
    } else if (opcode == kWide) {
        int32_t inner = U1(code, pc + 1);
        int32_t index = U2(code, pc + 2);
        if (inner == kIinc) {
            Access(step, index, false, false, slot);
            step.length = 6;
        } else if (inner >= kIload && inner <= kAload) {
            Access(step, index, IsTwoSlot(inner - kIload), false, slot);
            step.length = 4;
        } else if (inner >= kIstore && inner <= kAstore) {
            Access(step, index, IsTwoSlot(inner - kIstore), true, slot);
            step.length = 4;
        } else {
            step.unknown = true;
            step.length = 4;
        }
    } else if (opcode == kJsr || opcode == kJsrW || opcode == kRet) {
        step.unknown = true;
        step.length = opcode == kJsrW ? 5 : opcode == kJsr ? 3 : 2;
    } else if ((opcode >= kIfeq && opcode <= kGoto) || opcode == kIfnull || opcode == kIfnonnull) {
        int32_t branch = U2(code, pc + 1);
        if (branch < 0)
            return step;
        targets.Add(pc + int16_t(branch));
        step.ends = opcode == kGoto;
        step.length = 3;
    } else if (opcode == kGotoW) {
        int32_t branch;
        if (!S4(code, pc + 1, &branch))
            return step;
        targets.Add(pc + branch);
        step.ends = true;
        step.length = 5;
    } else if (opcode == kTableswitch || opcode == kLookupswitch) {
        int64_t at = (int64_t(pc) + 4) & ~int64_t(3);
        int32_t fallback, low, high;
        if (!S4(code, at, &fallback) || !S4(code, at + 4, &low) || !S4(code, at + 8, &high))
            return step;
        targets.Add(pc + fallback);
        int64_t count = opcode == kTableswitch ? int64_t(high) - low + 1 : low;
        int64_t entry = opcode == kTableswitch ? at + 12 : at + 8;
        int64_t width = opcode == kTableswitch ? 4 : 8;
        int64_t skip = opcode == kTableswitch ? 0 : 4;
        if (count < 0 || entry + count * width > int64_t(code.GetSize()))
            return step;
        for (int64_t k = 0; k < count; ++k) {
            int32_t branch;
            if (!S4(code, entry + k * width + skip, &branch))
                return step;
            targets.Add(pc + branch);
        }
        step.ends = true;
        step.length = int32_t(entry + count * width - pc);
    } else if ((opcode >= kIreturn && opcode <= kReturn) || opcode == kAthrow) {
        step.ends = true;
        step.length = 1;
    } else if (opcode < 256 && OpcodeOperandLengths[opcode] >= 0) {
        step.length = 1 + OpcodeOperandLengths[opcode];
    }
    return step;
}

} // namespace

bool SlotLiveAt(const AttributeCode::Code& code, const PtrArray<CodeException>* table, int32_t pc,
                int32_t slot) {
    uint32_t size = code.GetSize();
    Array<uint8_t> seen(size);
    List<int32_t> work(16);
    List<int32_t> targets(8);
    work.Add(pc);
    // Every pc enters the work list at most once, so the walk ends within the code's length.
    while (!work.IsEmpty()) {
        int32_t at = work.RemoveAt(work.GetCount() - 1);
        if (at < 0 || uint32_t(at) >= size)
            return true;
        if (seen[uint32_t(at)] != 0)
            continue;
        seen.Set(uint32_t(at), 1);
        // A handler sees the locals as they were before the instruction that threw.
        if (table != nullptr)
            for (const CodeException* entry : *table)
                if (entry->startPc <= uint32_t(at) && uint32_t(at) < entry->endPc)
                    work.Add(int32_t(entry->handlerPc));
        targets.Clear();
        Step step = Decode(code, at, slot, targets);
        if (step.length <= 0 || step.unknown || step.reads)
            return true;
        if (step.writes)
            continue;
        for (int32_t target : targets)
            work.Add(target);
        if (!step.ends)
            work.Add(at + step.length);
    }
    return false;
}

bool CodeEntersRange(const AttributeCode::Code& code, const PtrArray<CodeException>* table, int32_t first,
                     int32_t last, int32_t from, int32_t to) {
    auto inside = [&](int64_t pc) { return pc >= first && pc <= last; };
    // A handler of code in the range is its own (a try statement in it).
    if (table != nullptr)
        for (const CodeException* entry : *table)
            if (inside(entry->handlerPc) && (!inside(entry->startPc) || !inside(int64_t(entry->endPc) - 1)))
                return true;
    List<int32_t> targets(8);
    int64_t pc = 0;
    // Each step moves forward by the instruction's length, so the walk ends with the code.
    while (pc < int64_t(code.GetSize())) {
        targets.Clear();
        Step step = Decode(code, int32_t(pc), -1, targets);
        if (step.length <= 0)
            return true;
        bool outside = (pc < from || pc >= to) && !inside(pc);
        bool within = pc >= from && pc < to && !inside(pc);
        for (int32_t target : targets)
            if (inside(target) && (outside || (within && target != first)))
                return true;
        // A subroutine's ret may go on anywhere.
        if (step.unknown && !inside(pc))
            return true;
        if (!step.ends && pc + step.length == first)
            return true;
        pc += step.length;
    }
    return false;
}

bool CollectBranchesOut(const AttributeCode::Code& code, int32_t from, int32_t to, List<int32_t>& sources,
                        List<int32_t>& targets, bool withGotos) {
    List<int32_t> jumps(8);
    int64_t pc = 0;
    // Each step moves forward by the instruction's length, so the walk ends with the code.
    while (pc < int64_t(code.GetSize()) && pc < to) {
        jumps.Clear();
        Step step = Decode(code, int32_t(pc), -1, jumps);
        if (step.length <= 0)
            return false;
        int32_t opcode = code[uint32_t(pc)];
        bool unconditional = !withGotos && (opcode == kGoto || opcode == kGotoW);
        if (pc >= from && !unconditional)
            for (int32_t target : jumps)
                if (target < from || target >= to) {
                    sources.Add(int32_t(pc));
                    targets.Add(target);
                }
        pc += step.length;
    }
    return true;
}
