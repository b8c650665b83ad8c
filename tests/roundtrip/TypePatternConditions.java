// roundtrip-level: 17
// Type tests with a pattern variable that the rest of a condition reads: javac stores the cast
// value between the parts of the condition, and through a temporary when the tested value is
// no local.
public class TypePatternConditions {
    final int v;
    Object f;

    TypePatternConditions(int v, Object f) {
        this.v = v;
        this.f = f;
    }

    public boolean equals(Object o) {
        return o instanceof TypePatternConditions p && p.v == v && p.f == f;
    }

    public int hashCode() {
        return v;
    }

    int fieldLength() {
        if (f instanceof String s && s.length() > 2)
            return s.length();
        return -1;
    }

    static String nonEmpty(Object o) {
        if (!(o instanceof String s) || s.isEmpty())
            return "none";
        return s;
    }

    static int next(Object o) {
        return o instanceof Integer i ? i + 1 : 0;
    }

    boolean sameLength(int n) {
        return n > 0 && describe() instanceof String s && s.length() == n;
    }

    Object describe() {
        return f == null ? null : f.toString();
    }

    static Object innermost(Object o) {
        while (o instanceof Object[] a && a.length > 0)
            o = a[0];
        return o;
    }

    static int both(Object a, Object b) {
        if (a instanceof Integer x && b instanceof Integer y && x < y)
            return y - x;
        return a instanceof String s || b instanceof String ? 1 : 0;
    }

    static String assigned(Object o) {
        String t;
        if (o instanceof String)
            t = (String) o;
        else
            t = "-";
        return t;
    }

    public static void main(String[] args) {
        Object[] values = {null, "", "abc", 7, new Object[] {new Object[] {"in"}}, new Object[0]};
        for (Object a : values) {
            TypePatternConditions t = new TypePatternConditions(3, a);
            System.out.println(t.equals(new TypePatternConditions(3, a)) + " " + t.equals(a) + " "
                               + t.fieldLength() + " " + nonEmpty(a) + " " + next(a) + " " + t.sameLength(3) + " "
                               + t.sameLength(0) + " " + (innermost(a) == a) + " " + both(a, 9) + both(5, a) + assigned(a));
        }
    }
}
