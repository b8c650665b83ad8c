// roundtrip-level: 13
// Array initialisers with default elements, which ecj does not store: inside, at the end and
// everywhere, for references, booleans and numbers.
public class OmittedArrayElements {
    static String show(Object[] a) {
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < a.length; i++)
            b.append(a[i]).append(i + 1 < a.length ? "," : "");
        return b.append('/').append(a.length).toString();
    }

    public static void main(String[] args) {
        String[] names = {"ab", null, "", null};
        boolean[] flags = {false, true, false};
        boolean[] none = {false, false};
        int[] counts = {0, 3, 0, 0};
        double[] ds = {1.5, 0.0};
        Object[][] nested = {{null, "x"}, null};
        System.out.println(show(names) + " " + flags[0] + flags[1] + flags[2] + flags.length + " " + none.length
                + " " + counts[1] + counts.length + " " + ds[0] + ds.length + " " + show(nested[0]) + nested.length);
    }
}
