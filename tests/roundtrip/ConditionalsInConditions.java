// roundtrip-level: 13
// Conditionals whose values are conditions, inside && || ! and as a loop's or a return's
// condition: javac and ecj jump from each value straight to where the whole condition holds or
// fails, with a goto after the first value.
public class ConditionalsInConditions {
    Object k, v;
    int index, est = 40;

    ConditionalsInConditions(Object k, Object v) {
        this.k = k;
        this.v = v;
    }

    boolean same(ConditionalsInConditions e) {
        return (k == null ? e.k == null : k.equals(e.k)) && (v == null ? e.v == null : v.equals(e.v));
    }

    static int pick(boolean a, boolean b, boolean c) {
        if ((a ? b : c) && a != c)
            return 1;
        if (!(a ? c : b) || b == c)
            return 2;
        return 3;
    }

    static boolean either(int x, boolean a, boolean b) {
        return x > 2 || (a && b ? x < 0 : !a || x == 1);
    }

    static int count(int n, boolean odd) {
        int i = 0;
        int seen = 0;
        while (i < n && (odd ? i % 2 == 1 || i < 3 : i % 3 != 2)) {
            i++;
            seen += i;
        }
        return seen;
    }

    static String pair(int a, int b) {
        return a + ":" + b;
    }

    // Assignments in the second value of a conditional: javac duplicates the object of the
    // compound assignment while it computes that value.
    String split(int lo, int mid) {
        return lo >= mid || k != null ? null : pair(index = mid, est >>>= 1);
    }

    public static void main(String[] args) {
        Object[] values = {null, "a", "b"};
        boolean[] flags = {false, true};
        StringBuffer out = new StringBuffer();
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                out.append(new ConditionalsInConditions(values[i], values[j]).same(new ConditionalsInConditions(values[j], values[i])) ? 'y' : 'n');
        System.out.println(out);
        ConditionalsInConditions s = new ConditionalsInConditions(null, null);
        System.out.println(s.split(1, 5) + " " + s.split(5, 1) + " " + s.split(2, 7) + " " + s.index + " " + s.est);
        for (int a = 0; a < 2; a++)
            for (int b = 0; b < 2; b++)
                for (int c = 0; c < 2; c++)
                    for (int x = 0; x < 7; x += 2)
                        System.out.println(pick(flags[a], flags[b], flags[c]) + " " + either(x, flags[a], flags[b])
                                           + " " + count(x + 2, flags[c]));
    }
}
