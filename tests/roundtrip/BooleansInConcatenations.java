// Boolean values in string concatenations compiled to invokedynamic: a condition's value is
// built as c ? 1 : 0 in the byte code, and the call site's descriptor says it is a boolean.
// Float comparisons negated in the source hold on NaN: !(a < b) is not a >= b, and the
// fcmpl/fcmpg of the byte code says which one was written.
public class BooleansInConcatenations {
    static int count(double a, double b) {
        int n = 0;
        if (!(a < b))
            n += 1;
        if (!(a >= b))
            n += 2;
        if (a > b)
            n += 4;
        return !(a <= b) ? n : -n;
    }

    static float f = Float.NaN;
    static int i = 3;
    static boolean z = true;

    public static void main(String[] args) {
        System.out.println("nan " + !(f == f) + " " + (f < 1.0f) + " " + !(f < 1.0f));
        System.out.println("int " + (i > 2) + (i == 4) + (z && i > 0) + "!");
        System.out.println((i < 5) + " first " + (z ^ (i > 1)));
        System.out.println("plain " + z + !z);
        System.out.println(count(Double.NaN, 1) + " " + count(1, 2) + " " + count(2, 1) + " " + count(1, 1));
    }
}
