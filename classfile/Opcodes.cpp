// The static opcode tables shared by the builder and the byte code listing.
#include "classfile/Opcodes.h"

// 186 is invokedynamic with its four operand bytes, so that every scan steps over it whole
// even though the builder does not decode it.
const wxChar* const OpcodeMnemonics[256] = {
    wxS("nop"),              // 0
    wxS("aconst_null"),      // 1
    wxS("iconst_m1"),        // 2
    wxS("iconst_0"),         // 3
    wxS("iconst_1"),         // 4
    wxS("iconst_2"),         // 5
    wxS("iconst_3"),         // 6
    wxS("iconst_4"),         // 7
    wxS("iconst_5"),         // 8
    wxS("lconst_0"),         // 9
    wxS("lconst_1"),         // 10
    wxS("fconst_0"),         // 11
    wxS("fconst_1"),         // 12
    wxS("fconst_2"),         // 13
    wxS("dconst_0"),         // 14
    wxS("dconst_1"),         // 15
    wxS("bipush"),           // 16
    wxS("sipush"),           // 17
    wxS("ldc"),              // 18
    wxS("ldc_w"),            // 19
    wxS("ldc2_w"),           // 20
    wxS("iload"),            // 21
    wxS("lload"),            // 22
    wxS("fload"),            // 23
    wxS("dload"),            // 24
    wxS("aload"),            // 25
    wxS("iload_0"),          // 26
    wxS("iload_1"),          // 27
    wxS("iload_2"),          // 28
    wxS("iload_3"),          // 29
    wxS("lload_0"),          // 30
    wxS("lload_1"),          // 31
    wxS("lload_2"),          // 32
    wxS("lload_3"),          // 33
    wxS("fload_0"),          // 34
    wxS("fload_1"),          // 35
    wxS("fload_2"),          // 36
    wxS("fload_3"),          // 37
    wxS("dload_0"),          // 38
    wxS("dload_1"),          // 39
    wxS("dload_2"),          // 40
    wxS("dload_3"),          // 41
    wxS("aload_0"),          // 42
    wxS("aload_1"),          // 43
    wxS("aload_2"),          // 44
    wxS("aload_3"),          // 45
    wxS("iaload"),           // 46
    wxS("laload"),           // 47
    wxS("faload"),           // 48
    wxS("daload"),           // 49
    wxS("aaload"),           // 50
    wxS("baload"),           // 51
    wxS("caload"),           // 52
    wxS("saload"),           // 53
    wxS("istore"),           // 54
    wxS("lstore"),           // 55
    wxS("fstore"),           // 56
    wxS("dstore"),           // 57
    wxS("astore"),           // 58
    wxS("istore_0"),         // 59
    wxS("istore_1"),         // 60
    wxS("istore_2"),         // 61
    wxS("istore_3"),         // 62
    wxS("lstore_0"),         // 63
    wxS("lstore_1"),         // 64
    wxS("lstore_2"),         // 65
    wxS("lstore_3"),         // 66
    wxS("fstore_0"),         // 67
    wxS("fstore_1"),         // 68
    wxS("fstore_2"),         // 69
    wxS("fstore_3"),         // 70
    wxS("dstore_0"),         // 71
    wxS("dstore_1"),         // 72
    wxS("dstore_2"),         // 73
    wxS("dstore_3"),         // 74
    wxS("astore_0"),         // 75
    wxS("astore_1"),         // 76
    wxS("astore_2"),         // 77
    wxS("astore_3"),         // 78
    wxS("iastore"),          // 79
    wxS("lastore"),          // 80
    wxS("fastore"),          // 81
    wxS("dastore"),          // 82
    wxS("aastore"),          // 83
    wxS("bastore"),          // 84
    wxS("castore"),          // 85
    wxS("sastore"),          // 86
    wxS("pop"),              // 87
    wxS("pop2"),             // 88
    wxS("dup"),              // 89
    wxS("dup_x1"),           // 90
    wxS("dup_x2"),           // 91
    wxS("dup2"),             // 92
    wxS("dup2_x1"),          // 93
    wxS("dup2_x2"),          // 94
    wxS("swap"),             // 95
    wxS("iadd"),             // 96
    wxS("ladd"),             // 97
    wxS("fadd"),             // 98
    wxS("dadd"),             // 99
    wxS("isub"),             // 100
    wxS("lsub"),             // 101
    wxS("fsub"),             // 102
    wxS("dsub"),             // 103
    wxS("imul"),             // 104
    wxS("lmul"),             // 105
    wxS("fmul"),             // 106
    wxS("dmul"),             // 107
    wxS("idiv"),             // 108
    wxS("ldiv"),             // 109
    wxS("fdiv"),             // 110
    wxS("ddiv"),             // 111
    wxS("irem"),             // 112
    wxS("lrem"),             // 113
    wxS("frem"),             // 114
    wxS("drem"),             // 115
    wxS("ineg"),             // 116
    wxS("lneg"),             // 117
    wxS("fneg"),             // 118
    wxS("dneg"),             // 119
    wxS("ishl"),             // 120
    wxS("lshl"),             // 121
    wxS("ishr"),             // 122
    wxS("lshr"),             // 123
    wxS("iushr"),            // 124
    wxS("lushr"),            // 125
    wxS("iand"),             // 126
    wxS("land"),             // 127
    wxS("ior"),              // 128
    wxS("lor"),              // 129
    wxS("ixor"),             // 130
    wxS("lxor"),             // 131
    wxS("iinc"),             // 132
    wxS("i2l"),              // 133
    wxS("i2f"),              // 134
    wxS("i2d"),              // 135
    wxS("l2i"),              // 136
    wxS("l2f"),              // 137
    wxS("l2d"),              // 138
    wxS("f2i"),              // 139
    wxS("f2l"),              // 140
    wxS("f2d"),              // 141
    wxS("d2i"),              // 142
    wxS("d2l"),              // 143
    wxS("d2f"),              // 144
    wxS("i2b"),              // 145
    wxS("i2c"),              // 146
    wxS("i2s"),              // 147
    wxS("lcmp"),             // 148
    wxS("fcmpl"),            // 149
    wxS("fcmpg"),            // 150
    wxS("dcmpl"),            // 151
    wxS("dcmpg"),            // 152
    wxS("ifeq"),             // 153
    wxS("ifne"),             // 154
    wxS("iflt"),             // 155
    wxS("ifge"),             // 156
    wxS("ifgt"),             // 157
    wxS("ifle"),             // 158
    wxS("if_icmpeq"),        // 159
    wxS("if_icmpne"),        // 160
    wxS("if_icmplt"),        // 161
    wxS("if_icmpge"),        // 162
    wxS("if_icmpgt"),        // 163
    wxS("if_icmple"),        // 164
    wxS("if_acmpeq"),        // 165
    wxS("if_acmpne"),        // 166
    wxS("goto"),             // 167
    wxS("jsr"),              // 168
    wxS("ret"),              // 169
    wxS("tableswitch"),      // 170
    wxS("lookupswitch"),     // 171
    wxS("ireturn"),          // 172
    wxS("lreturn"),          // 173
    wxS("freturn"),          // 174
    wxS("dreturn"),          // 175
    wxS("areturn"),          // 176
    wxS("return"),           // 177
    wxS("getstatic"),        // 178
    wxS("putstatic"),        // 179
    wxS("getfield"),         // 180
    wxS("putfield"),         // 181
    wxS("invokevirtual"),    // 182
    wxS("invokespecial"),    // 183
    wxS("invokestatic"),     // 184
    wxS("invokeinterface"),  // 185
    wxS("invokedynamic"),    // 186
    wxS("new"),              // 187
    wxS("newarray"),         // 188
    wxS("anewarray"),        // 189
    wxS("arraylength"),      // 190
    wxS("athrow"),           // 191
    wxS("checkcast"),        // 192
    wxS("instanceof"),       // 193
    wxS("monitorenter"),     // 194
    wxS("monitorexit"),      // 195
    wxS("wide"),             // 196
    wxS("multianewarray"),   // 197
    wxS("ifnull"),           // 198
    wxS("ifnonnull"),        // 199
    wxS("goto_w"),           // 200
    wxS("jsr_w"),            // 201
    wxS("breakpoint"),       // 202
    wxS("<illegal opcode>"), // 203
    wxS("<illegal opcode>"), // 204
    wxS("<illegal opcode>"), // 205
    wxS("<illegal opcode>"), // 206
    wxS("<illegal opcode>"), // 207
    wxS("<illegal opcode>"), // 208
    wxS("<illegal opcode>"), // 209
    wxS("<illegal opcode>"), // 210
    wxS("<illegal opcode>"), // 211
    wxS("<illegal opcode>"), // 212
    wxS("<illegal opcode>"), // 213
    wxS("<illegal opcode>"), // 214
    wxS("<illegal opcode>"), // 215
    wxS("<illegal opcode>"), // 216
    wxS("<illegal opcode>"), // 217
    wxS("<illegal opcode>"), // 218
    wxS("<illegal opcode>"), // 219
    wxS("<illegal opcode>"), // 220
    wxS("<illegal opcode>"), // 221
    wxS("<illegal opcode>"), // 222
    wxS("<illegal opcode>"), // 223
    wxS("<illegal opcode>"), // 224
    wxS("<illegal opcode>"), // 225
    wxS("<illegal opcode>"), // 226
    wxS("<illegal opcode>"), // 227
    wxS("<illegal opcode>"), // 228
    wxS("<illegal opcode>"), // 229
    wxS("<illegal opcode>"), // 230
    wxS("<illegal opcode>"), // 231
    wxS("<illegal opcode>"), // 232
    wxS("<illegal opcode>"), // 233
    wxS("<illegal opcode>"), // 234
    wxS("<illegal opcode>"), // 235
    wxS("<illegal opcode>"), // 236
    wxS("<illegal opcode>"), // 237
    wxS("<illegal opcode>"), // 238
    wxS("<illegal opcode>"), // 239
    wxS("<illegal opcode>"), // 240
    wxS("<illegal opcode>"), // 241
    wxS("<illegal opcode>"), // 242
    wxS("<illegal opcode>"), // 243
    wxS("<illegal opcode>"), // 244
    wxS("<illegal opcode>"), // 245
    wxS("<illegal opcode>"), // 246
    wxS("<illegal opcode>"), // 247
    wxS("<illegal opcode>"), // 248
    wxS("<illegal opcode>"), // 249
    wxS("<illegal opcode>"), // 250
    wxS("<illegal opcode>"), // 251
    wxS("<illegal opcode>"), // 252
    wxS("<illegal opcode>"), // 253
    wxS("impdep1"),          // 254
    wxS("impdep2"),          // 255
};

// Operand bytes after each opcode, indexed by the opcode byte like the mnemonics, so a scan
// advances by 1 plus the entry: sipush (17) has 2, putting the next instruction 3 bytes on.
// Negative entries are markers and must be tested before any such addition. -2 stands at
// tableswitch, lookupswitch and wide, whose length depends on the code itself: the switches on
// alignment padding and their case count, wide on the opcode it modifies. -1 stands at the illegal
// opcodes 203 to 253, and -3 at impdep1 and impdep2. Both tables must change together.
const int16_t OpcodeOperandLengths[256] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 0-15
    1,  2,  1,  2,  2,  1,  1,  1,  1,  1,  0,  0,  0,  0,  0,  0,  // 16-31
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 32-47
    0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  1,  0,  0,  0,  0,  0,  // 48-63
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 64-79
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 80-95
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 96-111
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 112-127
    0,  0,  0,  0,  2,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 128-143
    0,  0,  0,  0,  0,  0,  0,  0,  0,  2,  2,  2,  2,  2,  2,  2,  // 144-159
    2,  2,  2,  2,  2,  2,  2,  2,  2,  1,  -2, -2, 0,  0,  0,  0,  // 160-175
    0,  0,  2,  2,  2,  2,  2,  2,  2,  4,  4,  2,  1,  2,  0,  0,  // 176-191
    2,  2,  0,  0,  -2, 3,  2,  2,  4,  4,  0,  -1, -1, -1, -1, -1, // 192-207
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, // 208-223
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, // 224-239
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -3, -3, // 240-255
};
