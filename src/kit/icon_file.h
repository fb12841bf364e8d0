// Icon files (.ico) turned into the resources an executable carries: one RT_ICON per image and
// the RT_GROUP_ICON directory that names them.
#pragma once

#include "kit/pe_resources.h"

#include <cstdint>
#include <string>
#include <vector>

// The group's resource id: the first icon group is the one Explorer shows.
const uint16_t iconGroupId = 1;

// Checks the file's bytes and appends its images (ids from firstIconId on) and the group to
// resources. 0 with *why when the file is not an icon file whose images all lie within it.
int addIconResources(const std::vector<uint8_t>& file, uint16_t firstIconId,
                     std::vector<Resource>* resources, std::string* why);
