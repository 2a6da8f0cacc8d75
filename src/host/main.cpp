// Program entry.
#include <cstdio>

int main(int argc, char **argv)
{
    (void)argc;
    (void)argv;
    printf("ZYLA gamename [options]\n");
    return 0;
}
