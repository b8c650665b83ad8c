// roundtrip-level: 13
// Values widened by i2l, i2f, i2d, l2d and f2d, which leave no trace in the expression: the
// cast stays wherever the context would not widen the value itself (an operator whose other
// operand is narrow too, an argument that picks an overload, a concatenation, a negation, a
// comparison that rounds), and a char value kept in a local stays a char.
public class WideningConversions {
    static char c = 'A';
    static int big = 2147483647;
    static long huge = 9007199254740993L;

    static double ratio(char ch, int k) {
        return ch / (double) k;
    }

    static long product(int a, int b) {
        return (long) a * b;
    }

    static long shifted(int a) {
        return (long) a << 40;
    }

    static long negated(int a) {
        return -(long) a;
    }

    static boolean roundedEqual(int a, int b) {
        return (float) a == (float) b;
    }

    static boolean roundedLongs(long a, long b) {
        return (double) a == (double) b;
    }

    static String picked(boolean b, int i, int j) {
        return String.valueOf(b ? (double) i : (double) j);
    }

    static String kept(int k) {
        char held = (char) (c + k);
        String text = "" + held;
        held++;
        return text + held;
    }

    public static void main(String[] args) {
        char ch = c;
        System.out.println("" + (double) ch + " " + (float) ch + " " + (long) ch);
        System.out.println(new StringBuffer().append((double) ch).append((float) ch).append((long) ch).toString());
        System.out.println(String.valueOf((double) ch) + String.valueOf((int) ch) + String.valueOf(ch));
        System.out.println(ratio(ch, 2) + " " + product(big, 2) + " " + shifted(3) + " " + negated(-big - 1));
        System.out.println(roundedEqual(big, big - 1) + " " + roundedLongs(huge, huge - 1));
        System.out.println(picked(true, 3, 4) + " " + kept(1));
        System.out.println(Math.abs((long) -big - 1) + " " + Math.max((double) big, 1));
    }
}
