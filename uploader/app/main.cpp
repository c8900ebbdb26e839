/*
 * Hands the command line to runUploader and returns its exit code.
 */
#include "UploaderStart.h"

int main(int argc, char **argv)
{
    return runUploader(argc, argv);
}
