// Conditionals whose second value ends in an invokedynamic call (a string concatenation or a
// lambda from Java 9 on): the call belongs to the second value, not after the conditional.
public class ConcatenationsInConditionals {
    static short sh = 300;
    static char sc = 'x';

    static String both(boolean b) {
        return b ? "q" + sh : sc + "" + 1.0E10f;
    }

    static String second(boolean b, int i) {
        return b ? "plain" : sc + "!" + i;
    }

    static int lambda(boolean b, final int k) {
        java.util.function.IntUnaryOperator f = b ? x -> x + k : x -> x * k;
        return f.applyAsInt(5);
    }

    public static void main(String[] args) {
        System.out.println(both(true) + " " + both(false));
        System.out.println(second(true, 3) + " " + second(false, 4));
        System.out.println(lambda(true, 3) + " " + lambda(false, 3));
    }
}
