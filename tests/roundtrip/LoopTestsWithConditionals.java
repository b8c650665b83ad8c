// roundtrip-level: 13
// roundtrip-allow: marked
// A while test whose second operand holds conditional expressions: ecj jumps from before the
// loop to the test at the bottom, and the test comes apart in two branches. Rebuilt as a
// do-while, the body would run once before the test.
public class LoopTestsWithConditionals {
    static int count(boolean a, boolean b, boolean c) {
        int n = 0;
        int guard = 0;
        while (guard++ < 1 && ((a && b) | (a ? c : a)))
            n++;
        return n;
    }

    static int sum(int limit, boolean twice) {
        int s = 0;
        int i = 0;
        while (i < limit && (twice ? i * 2 : i) < 7)
            s += i++;
        return s;
    }

    public static void main(String[] args) {
        for (int k = 0; k < 8; k++)
            System.out.print(count((k & 1) != 0, (k & 2) != 0, (k & 4) != 0) + " ");
        System.out.println(sum(0, true) + " " + sum(10, true) + " " + sum(10, false));
    }
}
