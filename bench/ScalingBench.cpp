// How the time to decompile one class grows with the size of its input shape: long methods,
// many methods, deep nests of ifs and loops, big switches, long string concatenations.
// Each shape is generated as Java source at four sizes, compiled with javac, and printed through
// the pipeline `vorlek-cli print` uses; the growth exponent log(t2/t1)/log(n2/n1) between
// consecutive sizes is 1 for linear time and 2 for quadratic time.
//
//   ScalingBench [SHAPE-SUBSTRING]     (javac from PATH, or $JAVAC; VORLEK_SCALING_KEEP=1 keeps
//                                       the compiled classes for a profiler)
#include "pipeline/Decompiler.h"
#include "loader/DirectoryLoader.h"
#include "loader/JdkImageLoader.h"
#include "printer/JarSourcePrinter.h"
#include "util/Exception.h"

#include <wx/init.h>
#include <wx/mstream.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct Shape {
    std::string name;
    int release;                          ///< javac --release
    std::vector<int> sizes;               ///< four sizes, each twice the one before
    std::function<std::string(int)> body; ///< The class body for size n
};

std::string Repeat(int n, const std::function<std::string(int)>& part) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += part(i);
    return text;
}

std::vector<Shape> Shapes() {
    std::vector<Shape> shapes;
    // Each statement compiles to at most 10 bytes, because constants below 100 need no more than a
    // one-byte operand. The largest size thus takes about 60,000 bytes, under the JVM's limit of
    // 65,535 for one method. With i itself as the constant, most statements would grow by a byte
    // and the method would pass the limit.
    shapes.push_back(
        {"statements", 17, {750, 1500, 3000, 6000}, [](int n) {
             return "static int m(int a) {\n  int x = a;\n" +
                    Repeat(n, [](int i) { return "  x = x * 31 + a ^ " + std::to_string(i % 100) + ";\n"; }) +
                    "  return x;\n}\n";
         }});
    shapes.push_back({"methods", 17, {500, 1000, 2000, 4000}, [](int n) {
                          return Repeat(n, [](int i) {
                              std::string k = std::to_string(i);
                              return "int m" + k + "(int a) { if (a > " + k + ") return a - " + k +
                                     "; return a * " + k + "; }\n";
                          });
                      }});
    shapes.push_back({"nested ifs", 17, {100, 200, 400, 800}, [](int n) {
                          // Each part opens a block and leaves it open; the string of n braces
                          // closes them all, so the depth equals n.
                          return "static int m(int a) {\n  int x = 0;\n" +
                                 Repeat(n,
                                        [](int i) {
                                            std::string k = std::to_string(i);
                                            return "  if (a > " + k + ") { x += " + k + ";\n";
                                        }) +
                                 std::string(size_t(n), '}') + "\n  return x;\n}\n";
                      }});
    shapes.push_back({"nested loops", 17, {100, 200, 400, 800}, [](int n) {
                          return "static int m(int a) {\n  int x = 0;\n" +
                                 Repeat(n,
                                        [](int i) {
                                            // Each loop needs a name of its own because the
                                            // variables of all outer loops are still in scope.
                                            std::string v = "i" + std::to_string(i);
                                            return "  for (int " + v + " = 0; " + v + " < a; " + v +
                                                   "++) {\n";
                                        }) +
                                 "  x++;\n" + std::string(size_t(n), '}') + "\n  return x;\n}\n";
                      }});
    shapes.push_back({"dense switch", 17, {500, 1000, 2000, 4000}, [](int n) {
                          return "static int m(int a) {\n  int x = 0;\n  switch (a) {\n" +
                                 Repeat(n,
                                        [](int i) {
                                            std::string k = std::to_string(i);
                                            return "  case " + k + ": x = a + " + k + "; break;\n";
                                        }) +
                                 "  default: x = -1;\n  }\n  return x;\n}\n";
                      }});
    shapes.push_back({"sparse switch", 17, {400, 800, 1600, 3200}, [](int n) {
                          return "static int m(int a) {\n  int x = 0;\n  switch (a) {\n" +
                                 Repeat(n,
                                        [](int i) {
                                            // Labels lie 1,009 apart (7, 1016, 2025), so javac
                                            // emits a lookupswitch, where the gapless labels of
                                            // the dense shape give a tableswitch. The largest,
                                            // 3199 * 1009 + 7 = 3,227,798, is well inside an int.
                                            return "  case " + std::to_string(i * 1009 + 7) +
                                                   ": x = " + std::to_string(i) + "; break;\n";
                                        }) +
                                 "  default: x = -1;\n  }\n  return x;\n}\n";
                      }});
    // The parts cycle through a String, an int and a literal: n = 4 gives "<" + a + b + ",2" + a.
    // One source serves two shapes: for release 8 javac emits StringBuilder calls, for 17
    // invokedynamic, which takes at most 200 operands per call, so the larger sizes are split over
    // several.
    auto concat = [](int n) {
        return "static String m(String a, int b) {\n  return \"<\"" +
               Repeat(n,
                      [](int i) {
                          return i % 3 == 0   ? std::string(" + a")
                                 : i % 3 == 1 ? " + b"
                                              : " + \"," + std::to_string(i) + "\"";
                      }) +
               ";\n}\n";
    };
    shapes.push_back({"concat StringBuilder", 8, {200, 400, 800, 1600}, concat});
    shapes.push_back({"concat invokedynamic", 17, {200, 400, 800, 1600}, concat});
    return shapes;
}

// The generated class, its file and the lookup in Time must agree on this name; "nested ifs" at
// 100 becomes Shape_nested_ifs_100. The underscore is needed twice: a Java identifier holds no
// space, and Compile separates its paths by spaces.
std::string ClassName(const Shape& shape, int n) {
    std::string name = "Shape_";
    for (char c : shape.name)
        name += (c == ' ') ? '_' : c;
    return name + "_" + std::to_string(n);
}

bool Compile(const std::string& dir, const std::vector<std::string>& sources, int release) {
    // A filter can leave one release without sources, and javac fails when it is given none.
    if (sources.empty())
        return true;
    const char* javac = std::getenv("JAVAC");
    // javac recurses into nested code, so the deep shapes need the large thread stack; -g adds the
    // local variable tables.
    std::string command = std::string(javac != nullptr ? javac : "javac") + " -J-Xss512m -g --release " +
                          std::to_string(release) + " -d " + dir;
    for (const std::string& source : sources)
        command += " " + source;
    return std::system(command.c_str()) == 0;
}

struct Run {
    double seconds = 0; ///< Best time of one print
    bool failedMethod = false;
    // Empty when every print succeeded; otherwise seconds stays 0 and is not a measurement.
    std::string error;
};

Run Time(const std::string& dir, const std::string& className) {
    Run run;
    DirectoryLoader loader(wxString::FromUTF8(dir + "/"));
    std::unique_ptr<JdkImageLoader> platform = JdkImageLoader::OpenPlatformImage();
    wxString entry = wxString::FromUTF8(className + ".class");
    double best = 1e30;
    // Printing time so far, which decides the repeats: at least 5, then on until 1 s is reached or
    // 200 are done. A 300 ms print runs 5 times, a 10 ms one about 100 times, a 2 ms one 200
    // times.
    double total = 0;
    // The best of many runs: the machine may be busy with other work.
    for (int repeat = 0; repeat < 5 || (total < 1.0 && repeat < 200); ++repeat) {
        wxMemoryOutputStream out;
        JarSourcePrinter printer(out);
        auto start = std::chrono::steady_clock::now();
        try {
            Decompiler::DecompileClass(loader, printer, entry, nullptr, nullptr, platform.get());
        } catch (Exception* e) {
            // Exceptions are thrown as pointers, so the handler takes ownership; the message is
            // copied before the exception is freed. Times of earlier repeats are dropped.
            std::unique_ptr<Exception> owned(e);
            run.error = std::string(e->GetMessage().utf8_str());
            return run;
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, seconds);
        total += seconds;
        // One scan is enough, as each repeat prints the same class; it runs after the clock was
        // read and stays out of the figures.
        if (repeat == 0) {
            std::string text(size_t(out.GetLength()), '\0');
            out.CopyTo(&text[0], text.size());
            run.failedMethod = text.find("// ERROR //") != std::string::npos;
        }
    }
    run.seconds = best;
    return run;
}

} // namespace

int main(int argc, char** argv) {
    wxInitializer initializer;
    // Selects by substring: "switch" runs both switch shapes. A filter that matches no shape
    // leaves just the table header and status 0.
    std::string filter = argc > 1 ? argv[1] : "";
    std::vector<Shape> shapes;
    for (Shape& shape : Shapes())
        if (shape.name.find(filter) != std::string::npos)
            shapes.push_back(shape);

    char pattern[] = "/tmp/vorlek-scaling-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string dir = pattern;
    // Kept apart because one javac run takes a single --release. The choice below tests for 8
    // alone, so a shape with any other release is compiled as 17.
    std::vector<std::string> sources8, sources17;
    for (const Shape& shape : shapes)
        for (int n : shape.sizes) {
            std::string name = ClassName(shape, n);
            std::string path = dir + "/" + name + ".java";
            // The temporary stream is closed at the end of the statement, so the file is complete
            // before javac reads it.
            std::ofstream(path) << "public class " << name << " {\n" << shape.body(n) << "}\n";
            (shape.release == 8 ? sources8 : sources17).push_back(path);
        }
    // Returns before the cleanup, so the sources stay at the printed path for inspection.
    if (!Compile(dir, sources8, 8) || !Compile(dir, sources17, 17)) {
        std::fprintf(stderr, "javac failed (sources in %s)\n", dir.c_str());
        return 1;
    }

    std::printf("%-22s %7s %12s %9s\n", "shape", "n", "ms", "exponent");
    int status = 0;
    for (const Shape& shape : shapes) {
        // 0 means there is no earlier size to compare with: the first row of a shape and a row
        // after a failure print no exponent.
        double previous = 0;
        int previousN = 0;
        for (int n : shape.sizes) {
            Run run = Time(dir, ClassName(shape, n));
            if (!run.error.empty()) {
                std::printf("%-22s %7d  failed: %s\n", shape.name.c_str(), n, run.error.c_str());
                status = 1;
                previous = 0;
                continue;
            }
            std::string exponent = "";
            // From 10 ms at n = 200 to 40 ms at n = 400 the exponent is log 4 / log 2 = 2.
            if (previous > 0)
                exponent = std::to_string(std::log(run.seconds / previous) / std::log(double(n) / previousN));
            std::printf("%-22s %7d %12.3f %9.9s%s\n", shape.name.c_str(), n, run.seconds * 1000,
                        exponent.c_str(), run.failedMethod ? "  (a method fell back to byte code)" : "");
            std::fflush(stdout);
            previous = run.seconds;
            previousN = n;
        }
    }
    // VORLEK_SCALING_KEEP leaves the classes for a profiler run of vorlek-cli print.
    if (std::getenv("VORLEK_SCALING_KEEP") != nullptr) {
        // The variable only has to exist; its value is not looked at, so 0 keeps the classes too.
        std::printf("classes kept in %s\n", dir.c_str());
        return status;
    }
    std::string cleanup = "rm -rf " + dir;
    if (std::system(cleanup.c_str()) != 0)
        status = 1;
    return status;
}
