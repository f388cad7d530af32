#pragma once
// What discovery matches: a device type, a class name and optional ids.

#include <cstdint>
#include <string>

namespace BV::BHL2 {

enum eUSBDeviceType : std::uint32_t
{
    USBDeviceTypeUSB = 0,   // any USB device; identity from the USB device
    USBDeviceTypeNorlo = 1, // devices of the maker's kernel audio driver (none on Linux)
    USBDeviceTypeHID = 2,   // USB devices with a HID interface
    USBDeviceTypeBVUSB = 3, // the maker's own USB class (DFU and bulk-display modes)
};

struct USBDeviceFilter
{
    USBDeviceFilter() = default;
    USBDeviceFilter(eUSBDeviceType type, char const* guid, char const* className, std::uint16_t vendorID,
                    std::uint16_t productID);
    USBDeviceFilter(eUSBDeviceType type, std::string guid, char const* className, std::uint16_t vendorID,
                    std::uint16_t productID);

    eUSBDeviceType type = USBDeviceTypeUSB;
    std::string guid;            // carried, never interpreted by discovery
    std::string className;       // "IOUSBDevice", "IOHIDDevice" or a driver class; empty = unusable
    std::uint16_t vendorID = 0;  // 0 = any vendor
    std::uint16_t productID = 0; // 0 = any product

    friend bool operator==(USBDeviceFilter const&, USBDeviceFilter const&) = default;
};

// Class names of the platform classes the filters name.
inline constexpr char const* kUSBDeviceClassName = "IOUSBDevice";
inline constexpr char const* kHIDDeviceClassName = "IOHIDDevice";
inline constexpr char const* kNorloDriverClassName = "de_norlo_driver_BVUSBAudioDevice";

} // namespace BV::BHL2
