#pragma once
// Questions about the running system, answered through Gestalt; the frequent ones are cached
// for the life of the process.
class UMacFeatures {
public:
    // The system version in BCD (0x1048 for 10.4.8); 0 when it cannot be had.
    static unsigned short GetSystemVersion();
    static unsigned char IsTenOrLater();
    static unsigned char HasGestaltSelector(unsigned long selector);
    static unsigned char HasGestaltAttribute(unsigned long selector, unsigned long bit);
    static unsigned char IsAquaLayout();
};
