// roundtrip-level: 13
// Constructors of inner member classes that read the enclosing instance: the outer instance is
// their first parameter in the class file, and Outer.this in the source.
public class InnerConstructors {
    private int base = 40;
    private String name = "outer";

    class Inner {
        private int w;
        private String label;

        Inner(int w) {
            this.w = w + base;
            label = name + w;
        }

        Inner() {
            this(base * 2);
        }

        int get() {
            return w + base;
        }
    }

    public static void main(String[] args) {
        InnerConstructors outer = new InnerConstructors();
        Inner inner = outer.new Inner(2);
        System.out.println(inner.get() + " " + inner.label);
        outer.base = 1;
        Inner other = outer.new Inner();
        System.out.println(other.get() + " " + other.label);
    }
}
