// roundtrip-level: 13
// Char constants above the sipush range come from the constant pool (ldc) and are chars
// where the program uses them as chars: appended, concatenated, stored, compared.
public class CharConstants {
    static char sc = '\uffff';
    static final char K = '\u8001';

    static String show(char c) { return "c" + (int) c; }
    static String show(int i) { return "i" + i; }

    public static void main(String[] args) {
        System.out.println(new StringBuilder().append('\uffff').append('\u8000').toString().length());
        char c = '\uffff';
        char d = args.length > 5 ? '\u9000' : '\ufffe';
        System.out.println((int) c + " " + (int) d + " " + show('\uabcd') + " " + show(c) + " " + (int) sc);
        System.out.println(c == '\uffff' ? "eq" : "ne");
        char[] arr = {'\uffff', '\u8000', 'a'};
        System.out.println((int) arr[0] + (int) arr[1]);
        StringBuilder sb = new StringBuilder();
        sb.append('\uf000');
        sb.append(args.length > 3 ? '\u8000' : '\u8001');
        System.out.println(sb.toString().hashCode());
        System.out.println(("" + '\uffff').hashCode() + " " + K);
    }
}
