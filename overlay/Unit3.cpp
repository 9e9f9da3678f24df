/*
 * Defines the overlay pointer; QPointer becomes null by itself when the TForm3 is destroyed.
 */
#include "Unit3.h"

QPointer<TForm3> Form3;
