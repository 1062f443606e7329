#pragma once
// The device's listing as `ls` prints it: a row a file and the free memory, or one JSON
// object.
#include <string>

#include "json_record.h"
#include "store/directory_listing.h"

namespace brimsel::cli {

// "  1     120  <type text>  <name>" rows, then "N files, M bytes free".
std::string ListingText(const DirectoryListing& listing);
// {"port":…,"files":[{"index":…,"name":…,"type":…,"type_text":…,"size":…}],"free":…}
JsonRecord ListingJson(const std::string& port, const DirectoryListing& listing);
// "N files, M bytes free": the listing's last line.
std::string FilesAndFree(const DirectoryListing& listing);
// "M bytes free"
std::string FreeText(const DirectoryListing& listing);

}  // namespace brimsel::cli
