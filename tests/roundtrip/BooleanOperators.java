// roundtrip-level: 13
// Booleans combined with &, | and ^, which the byte code computes as ints from the values of
// comparisons: appended, concatenated, passed, stored in locals and fields, they are booleans.
public class BooleanOperators {
    static boolean flag;
    static char sc = 'a';
    static char[] ca = {'a', 'b'};
    static int k = 6;

    static boolean not(boolean b) {
        return !b;
    }

    public static void main(String[] args) {
        System.out.println(new StringBuffer().append(!(sc != ca[1]) | ((k > -1) & !flag)).toString());
        System.out.println("" + ((sc == ca[0]) ^ (k > 7)) + 1);
        System.out.println(not((sc == ca[0]) ^ (k > 3)));
        boolean local = (sc == ca[0]) & (k > 3);
        flag = (sc != ca[0]) | (k < 3) | local;
        System.out.println(local + " " + flag);
        System.out.println("c" + (local ? k > 1 : !flag) + (flag ? 'x' : 'y'));
        System.out.println(new StringBuffer().append(flag ? 5L < k : (k < 3) & (sc > 'b')).toString());
    }
}
