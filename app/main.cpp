/*
 * Hands the process's arguments to runProject2 and returns its exit status unchanged.
 */
#include "Project2.h"

int main(int argc, char** argv)
{
    return runProject2(argc, argv);
}
