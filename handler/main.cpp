// Drovik: started by the desktop for tarvexupload links.
#include "HandlerMain.h"

int main(int argc, char **argv)
{
    return runHandler(argc, argv);
}
