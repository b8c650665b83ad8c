// The program each layer's link check builds: it is never run. Linking it with all of one
// layer's objects and only the libraries below fails on any symbol of a higher layer.
int main() {
    return 0;
}
