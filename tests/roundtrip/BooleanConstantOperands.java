// roundtrip-level: 13
// javac folds a constant boolean expression (true || false) to the int constant 1; next to a
// boolean operand of & | ^ it is the boolean true again.
public class BooleanConstantOperands {
    static boolean sz = true;
    static String ss = "ab";

    public static void main(String[] args) {
        int c = 0;
        int n = 0;
        if (c++ < 5 && ((true || false) | (sz | sz))) {
            n++;
        }
        boolean b = (false ^ sz) & ss.equals("ab") ^ 1.0E10 > n;
        if (false & "q".equals(ss)) {
            n += 100;
        }
        if (!((true & sz) ^ ss.equals(args.length > 0 ? args[0] : "ab"))) {
            n += 1000;
        }
        System.out.println(n + " " + b);
    }
}
