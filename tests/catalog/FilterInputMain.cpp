// Sends keys and clicks to the display it runs on, as a user would, through
// the X test extension. Arguments, in order:
//   key:<keysym>[+<keysym>...]   a chord, e.g. key:Control_L+f
//   text:<letters>               each character typed (letters, digits, blank)
//   click:<x>,<y>                a left click at screen coordinates
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using FakeKey = int (*)(Display*, unsigned int, int, unsigned long);
using FakeButton = int (*)(Display*, unsigned int, int, unsigned long);
using FakeMotion = int (*)(Display*, int, int, int, unsigned long);

// The entry points are looked up at run time and stay null when a symbol is absent; main checks
// all three before any of them is called.
struct XTest {
    FakeKey key = nullptr;
    FakeButton button = nullptr;
    FakeMotion motion = nullptr;
};

// All names are resolved before the first press, so an unknown key fails without leaving another
// one held down. Keys are pressed in the order given and released in reverse: Control_L+f sends
// Control down, f down, f up, Control up.
bool chord(Display* d, const XTest& x, const std::vector<std::string>& names)
{
    std::vector<unsigned int> codes;
    for (const std::string& n : names) {
        const KeySym sym = XStringToKeysym(n.c_str());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
        if (code == 0) {
            std::fprintf(stderr, "unknown key %s\n", n.c_str());
            return false;
        }
        codes.push_back(code);
    }
    for (unsigned int c : codes)
        x.key(d, c, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        x.key(d, *it, False, CurrentTime);
    // XSync waits until the server has handled the requests, so the next argument starts after
    // this chord; False keeps queued events.
    XSync(d, False);
    return true;
}

// The loop runs one step past the end so that the last piece is stored too. "640,480" gives two
// pieces, and an empty text gives one empty piece.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == sep) {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    // Loading the library here avoids linking against it; a machine without it gets exit code 3,
    // apart from 2 for a missing display or symbol.
    void* lib = dlopen("libXtst.so.6", RTLD_NOW);
    if (!lib)
        return 3;
    XTest x;
    x.key = reinterpret_cast<FakeKey>(dlsym(lib, "XTestFakeKeyEvent"));
    x.button = reinterpret_cast<FakeButton>(dlsym(lib, "XTestFakeButtonEvent"));
    x.motion = reinterpret_cast<FakeMotion>(dlsym(lib, "XTestFakeMotionEvent"));
    Display* d = XOpenDisplay(nullptr);
    if (!d || !x.key || !x.button || !x.motion)
        return 2;
    // Arguments are sent in order and the first failure ends the run with 1; input sent before it
    // is not taken back.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        bool ok = true;
        if (a.rfind("key:", 0) == 0) {
            ok = chord(d, x, split(a.substr(4), '+'));
        } else if (a.rfind("text:", 0) == 0) {
            for (char c : a.substr(5)) {
                // Letters and digits are their own keysym names, but a blank has to be spelled
                // out. After one failure the remaining characters are skipped.
                const std::string name = c == ' ' ? "space" : std::string(1, c);
                ok = ok && chord(d, x, {name});
            }
        } else if (a.rfind("click:", 0) == 0) {
            const std::vector<std::string> xy = split(a.substr(6), ',');
            ok = xy.size() == 2;
            if (ok) {
                // Screen -1 means the one the pointer is on. The pointer moves first because
                // button events land wherever it is.
                x.motion(d, -1, std::atoi(xy[0].c_str()), std::atoi(xy[1].c_str()), CurrentTime);
                x.button(d, 1, True, CurrentTime);
                x.button(d, 1, False, CurrentTime);
                XSync(d, False);
            }
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "cannot send %s\n", a.c_str());
            XCloseDisplay(d);
            return 1;
        }
    }
    XCloseDisplay(d);
    return 0;
}
