#pragma once
// The table of the maker's known devices: for each product its names, the
// discovery filters of its USB personalities and a few carried values. Built
// during static initialisation, read-only afterwards.

#include "BHL2/USBDeviceFilter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace BV::BHL2 {

struct USBDeviceDB
{
    // GUID key texts.
    static char const* const USBGUID;
    static char const* const HIDGUID;
    static char const* const BVDFUGUID;
    static char const* const BViAPGUID;
    static char const* const BVBulkDisplayGUID;

    // The generic filters.
    static USBDeviceFilter const USBDevices;
    static USBDeviceFilter const HIDDevices;
    static USBDeviceFilter const BVUSBDevices;
    static USBDeviceFilter const BVHIDDevices;

    // The Quillon Deckmate Q7: its HID (normal-mode) personality and its own USB
    // class, which serves DFU mode. Both carry the normal-mode product id.
    static USBDeviceFilter const QuillonDeckmateQ7;
    static USBDeviceFilter const QuillonDeckmateQ7DFU;

    struct Entry
    {
        std::vector<char const*> names;              // display name first, then short names, product code
        std::vector<USBDeviceFilter const*> filters; // first one identifies the row's vendor
        std::uint16_t productID = 0;                 // normal-mode product id; 0 in the generic rows
        std::uint16_t secondaryID = 0;               // carried
        char const* layout = nullptr;                // carried descriptor-layout text
        std::array<std::uint8_t, 8> attributes{};    // carried
        std::uint8_t attributeFlags = 0;             // carried
        std::uint32_t attributeValue = 0;            // carried
        std::uint8_t attributeTail = 0;              // carried
    };

    static std::vector<Entry> const devices;

    // The first row with this product id whose first filter carries this vendor
    // id and which has a filter of the maker's USB class; that filter. Null if
    // there is none.
    static USBDeviceFilter const* findBVUSBFilter(std::uint16_t productID, std::uint16_t vendorID) noexcept;

    // The same without the vendor test.
    static USBDeviceFilter const* findBVUSBFilter(std::uint16_t productID) noexcept;
};

} // namespace BV::BHL2
