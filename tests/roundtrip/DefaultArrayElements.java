// roundtrip-level: 13
// Array initialisers whose elements are default values: ecj stores none of them, at the
// start, in the middle or at the end, so the creation's length says how many there are.
public class DefaultArrayElements {
    public static void main(String[] args) {
        boolean[] flags = {true, false};
        int[] ints = {0, 3, 0, 0};
        char[] chars = {'a', 0};
        double[] doubles = {1.5, 0};
        Object[] objects = {null, "x", null};
        System.out.println(flags.length + " " + flags[0] + " " + ints.length + ints[1] + " "
                           + chars.length + " " + doubles.length + " " + objects.length + objects[1]);
    }
}
