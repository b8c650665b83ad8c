// roundtrip-level: 13
// roundtrip-allow: marked
// Conditionals used as conditions. javac writes their parts as jumps straight to where the
// whole condition holds or fails: (a ? true : b) is a || b once the jump over a goto is
// folded; (a ? b : c) jumps into the second value of the outer conditional, which no statement
// form states, so that method may be shown as byte code but must never come back changed.
public class ConditionalConditions {
    static int orElse(boolean a, boolean b) {
        return (a ? true : b) ? 1 : 2;
    }

    static int andElse(boolean a, boolean b) {
        return (a ? b : false) ? 1 : 2;
    }

    static int choose(boolean a, boolean b, boolean c) {
        return (a ? b : c) ? 1 : 2;
    }

    static String nested(boolean a, boolean b, int i) {
        Object o = ((a ? a : true) ? (b ? a : b) : (i >= 2)) ? (Object) "s" : (Object) new Integer(i);
        return "" + o;
    }

    public static void main(String[] args) {
        boolean[] values = {false, true};
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++)
                for (int k = 0; k < 2; k++)
                    System.out.println(orElse(values[i], values[j]) + " " + andElse(values[i], values[j]) + " "
                                       + choose(values[i], values[j], values[k]) + " "
                                       + nested(values[i], values[j], k * 3));
    }
}
