// roundtrip-level: 13
// A statement on the loop's line that a jump skips on the way into the loop is no for
// initialiser: if (c) n += 8; while (t) ... enters the loop past n += 8 when c is false.
// (The fault shows only when the statement and the loop test share a line.)
public class LoopAfterSkippedStatement {
    static int skipped(int a, int b) { int n = 0; if (a > b) n += 8; while (n < 100) n += 16; return n; }

    static int either(float a, float b) { int n = 0; if (a > b || !(a <= b)) n += 8; while (!(a > b) && n < 100) n += 16; return n; }

    static int counted(int a, int[] v) { int i = 0, s = 0; if (a > 0) i = 1; for (; i < v.length; i++) s += v[i]; return s * 10 + i; }

    static int always(int a, int b) { int n = 0; if (a > b) n += 8; n++; while (n < 100) n += 16; return n; }

    public static void main(String[] args) {
        System.out.println(skipped(1, 2) + " " + skipped(2, 1));
        System.out.println(either(Float.NaN, 1f) + " " + either(1f, 2f) + " " + either(3f, 2f));
        System.out.println(counted(0, new int[] {4, 5, 6}) + " " + counted(1, new int[] {4, 5, 6}));
        System.out.println(always(1, 2) + " " + always(2, 1));
    }
}
