/*
 * Gives the framework's exception class its destructor, defaulted out of line.
 */
#include "framework/core/CException.h"

CException::~CException() = default;
