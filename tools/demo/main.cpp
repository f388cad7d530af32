// A small demonstration of the foundation until the updater itself exists.
#include <cstdio>

int main()
{
    std::printf("QDQ7 Updater %s: foundation demo\n", QDQ7_VERSION);
    return 0;
}
