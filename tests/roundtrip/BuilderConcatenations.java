// roundtrip-level: 13
// StringBuilder and StringBuffer chains whose Java form depends on the types of their operands:
// a chain of one value, chains that start with numbers, a char appended as its code, and a
// chain used as an operand.
public class BuilderConcatenations {
    static float f = -2.25f;
    static int i = 7;
    static long l = 4294967296L;
    static char c = 'q';
    static String s = null;

    public static void main(String[] args) {
        System.out.println(new StringBuffer().append((long) f).toString());
        System.out.println(new StringBuffer().append(c).toString());
        System.out.println(new StringBuffer().append(s).toString());
        System.out.println(new StringBuffer().append(i).append(l).toString());
        System.out.println(new StringBuffer().append((int) c).append(c).toString());
        System.out.println(new StringBuffer().append(i).append(c).append("!").toString());
        System.out.println((i + "s").length());
        System.out.println(1 + (i + "s"));
        System.out.println(i + l + "s" + i + l);
        System.out.println(c + "" + i);
        System.out.println(new StringBuffer(16).append(i).toString());
        System.out.println(String.valueOf(i + c) + c);
    }
}
