// roundtrip-level: 13
// roundtrip-allow: marked
// A conditional as the first operand of ||: its first part jumps into the middle of the
// condition, which no labelled break can enter.
public class ConditionalOperands {
    static boolean sz, fz;
    static float sf = 1;

    static int fields() {
        if ((sz ? sz : fz) || sf > sf)
            return 1;
        return 2;
    }

    static int locals(boolean a, boolean b, int x) {
        if ((a ? b : !b) || x > 3)
            return 1;
        return 2;
    }

    public static void main(String[] args) {
        sz = true;
        System.out.print(fields());
        sz = false;
        fz = true;
        System.out.print(fields());
        fz = false;
        System.out.println(fields());
        System.out.println(locals(true, true, 0) + " " + locals(true, false, 0) + " " + locals(false, false, 0) + " "
                           + locals(false, true, 5));
    }
}
