#include "CException.h"

CException::~CException() = default;
