/*
 * Defines the static device database: GUID texts, filters built from them, and the devices table.
 * Each row lists names, filters and attribute bytes. Four generic rows cover all USB devices, all
 * HID devices, and the USB and HID devices of one vendor ID. The q7 row pairs a BV-USB DFU filter
 * with a HID filter of the same ids. findBVUSBFilter scans the rows by product ID and returns the
 * first BV-USB filter found in a matching row.
 */
#include "BHL2/USBDeviceDB.h"

#include "BHL2/KnownIDs.h"

namespace BV::BHL2 {

// Declaration order is construction order: texts, filters, then the rows.
char const* const USBDeviceDB::USBGUID = "usb-guid";
char const* const USBDeviceDB::HIDGUID = "hid-guid";
char const* const USBDeviceDB::BVDFUGUID = "bvdfu-guid";
char const* const USBDeviceDB::BViAPGUID = "bviap-guid-magic";
char const* const USBDeviceDB::BVBulkDisplayGUID = "bvbd-guid-magic";

// A vendor and product ID of zero act as wildcards: the factory then compares no IDs on arrival.
USBDeviceFilter const USBDeviceDB::USBDevices{USBDeviceTypeUSB, USBGUID, kUSBDeviceClassName, 0, 0};
USBDeviceFilter const USBDeviceDB::HIDDevices{USBDeviceTypeHID, HIDGUID, kHIDDeviceClassName, 0, 0};
USBDeviceFilter const USBDeviceDB::BVUSBDevices{USBDeviceTypeUSB, USBGUID, kUSBDeviceClassName,
                                                kQuillonVendorID, 0};
USBDeviceFilter const USBDeviceDB::BVHIDDevices{USBDeviceTypeHID, HIDGUID, kHIDDeviceClassName,
                                                kQuillonVendorID, 0};

USBDeviceFilter const USBDeviceDB::QuillonDeckmateQ7{USBDeviceTypeHID, HIDGUID, kHIDDeviceClassName,
                                                     kQuillonVendorID, kQuillonDeckmateQ7ProductID};
USBDeviceFilter const USBDeviceDB::QuillonDeckmateQ7DFU{USBDeviceTypeBVUSB, BVDFUGUID, kUSBDeviceClassName,
                                                        kQuillonVendorID, kQuillonDeckmateQ7ProductID};

namespace {

// Generic rows share one attribute pattern, with the first byte and the flags at 0xFF and
// everything else zero; they set no productID or layout here.
USBDeviceDB::Entry genericRow(char const* name, char const* shortName, USBDeviceFilter const* filter)
{
    USBDeviceDB::Entry entry;
    entry.names = {name, shortName};
    entry.filters = {filter};
    entry.attributes = {0xFF, 0, 0, 0, 0, 0, 0, 0};
    entry.attributeFlags = 0xFF;
    entry.attributeValue = 0;
    entry.attributeTail = 0;
    return entry;
}

std::vector<USBDeviceDB::Entry> buildRows()
{
    std::vector<USBDeviceDB::Entry> rows;
    rows.push_back(genericRow("USB Devices", "USB", &USBDeviceDB::USBDevices));
    rows.push_back(genericRow("HID Devices", "HID", &USBDeviceDB::HIDDevices));
    rows.push_back(genericRow("BV USB Devices", "BVUSB", &USBDeviceDB::BVUSBDevices));
    rows.push_back(genericRow("BV HID Devices", "BVHID", &USBDeviceDB::BVHIDDevices));

    USBDeviceDB::Entry q7;
    q7.names = {"Quillon Deckmate Q7", "dq7", "DQ7", "QDM-Q7"};
    // The DFU filter comes first; the vendor-checking lookup compares the vendor of the front
    // filter, and both filters here carry the same vendor ID.
    q7.filters = {&USBDeviceDB::QuillonDeckmateQ7DFU, &USBDeviceDB::QuillonDeckmateQ7};
    q7.productID = kQuillonDeckmateQ7ProductID;
    q7.secondaryID = 0;
    q7.layout = "D-2 C-4 K-24 E-8 P-10";
    q7.attributes = {0x02, 0x04, 0x10, 0, 0, 0, 0, 0};
    q7.attributeFlags = 0x01;
    q7.attributeValue = 0x00070000;
    q7.attributeTail = 0;
    rows.push_back(q7);
    return rows;
}

USBDeviceFilter const* firstBVUSBFilter(USBDeviceDB::Entry const& entry) noexcept
{
    // Null entries are skipped; the first filter of type USBDeviceTypeBVUSB in row order wins.
    for (USBDeviceFilter const* filter : entry.filters)
        if (filter && filter->type == USBDeviceTypeBVUSB)
            return filter;
    return nullptr;
}

} // namespace

// Defined after the filters it points to, so in-order static initialization within this file
// builds them first.
std::vector<USBDeviceDB::Entry> const USBDeviceDB::devices = buildRows();

USBDeviceFilter const* USBDeviceDB::findBVUSBFilter(std::uint16_t productID, std::uint16_t vendorID) noexcept
{
    for (Entry const& entry : devices) {
        // Rows with no filters or a null first filter are skipped, and the vendor is compared only
        // on that first filter. For example, the q7 product ID with its vendor returns
        // QuillonDeckmateQ7DFU.
        if (entry.productID != productID || entry.filters.empty() || !entry.filters.front() ||
            entry.filters.front()->vendorID != vendorID)
            continue;
        if (USBDeviceFilter const* filter = firstBVUSBFilter(entry))
            return filter;
    }
    return nullptr;
}

// Same scan without a vendor check: the first row with this product ID that has a BV-USB filter
// decides.
USBDeviceFilter const* USBDeviceDB::findBVUSBFilter(std::uint16_t productID) noexcept
{
    for (Entry const& entry : devices) {
        if (entry.productID != productID)
            continue;
        if (USBDeviceFilter const* filter = firstBVUSBFilter(entry))
            return filter;
    }
    return nullptr;
}

} // namespace BV::BHL2
