// Builds the number-region file "upbkAtt.dat" from libphonenumber's offline
// geocoder in the Chinese locale.
//
//   make_region_data OUTPUT [--report]
//
// Layout (little-endian): section count N; N headers {mobile prefix u16, records
// offset u32, records length u32}; Chinese area count and areas {area code u16,
// name length u8, UTF-16LE name with byte-order mark}; foreign area count and
// areas (country calling code instead of area code); the sections' 3-byte
// records {area index: low 10 bits, four-digit suffix: high 14 bits}.
//
// Mobile numbers: every seven-digit start 130 0000 to 199 9999 is described by
// the geocoder; runs of equal descriptions become one record. Starts without a
// description get the area index 1023, which is past the area list and so
// answers the empty text. Areas: the description of every fixed-line area code
// (10, 2x, 3xx to 9xx), then the mobile descriptions that no area code has
// (area code 0). Foreign areas: every geographic country calling code but
// China's own and those of Hong Kong, Macao and Taiwan, which the client names
// itself, with the Chinese name of the code's main region.
#include <phonenumbers/geocoding/phonenumber_offline_geocoder.h>
#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberOfflineGeocoder;
using i18n::phonenumbers::PhoneNumberUtil;

namespace {

constexpr uint16_t kUnknownArea = 1023;
const char* const kChina = "中国";

struct Area {
    uint16_t code;
    std::string name;  // UTF-8
};

void putU16(std::string& out, uint32_t v)
{
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

void putU32(std::string& out, uint32_t v)
{
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}

bool putArea(std::string& out, uint16_t code, const std::string& utf8)
{
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(utf8);
    const uint32_t bytes = 2 + 2 * uint32_t(u.length());
    if (bytes > 255)
        return false;
    putU16(out, code);
    out.push_back(char(bytes));
    out.push_back(char(0xFF));  // byte-order mark, little-endian
    out.push_back(char(0xFE));
    for (int i = 0; i < u.length(); ++i)
        putU16(out, u.charAt(i));
    return true;
}

std::string describe(const PhoneNumberOfflineGeocoder& geocoder, uint64_t national)
{
    PhoneNumber n;
    n.set_country_code(86);
    n.set_national_number(national);
    const std::string d = geocoder.GetDescriptionForValidNumber(n, icu::Locale("zh"));
    return d == kChina ? std::string() : d;
}

std::vector<std::string> splitCities(const std::string& text)
{
    static const std::string sep = "、";
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = text.find(sep, from)) != std::string::npos; from = at + sep.size())
        out.push_back(text.substr(from, at - from));
    out.push_back(text.substr(from));
    return out;
}

// "四川省成都市" -> "四川省"; "广西南宁市" -> "广西"; a municipality has none.
std::string provinceOf(const std::string& city)
{
    const size_t at = city.rfind("省");
    if (at != std::string::npos)
        return city.substr(0, at + std::string("省").size());
    for (const char* region : {"内蒙古", "广西", "西藏", "宁夏", "新疆"})
        if (city.rfind(region, 0) == 0)
            return region;
    return std::string();
}

// The Chinese areas in file order, and the index of each name's first area.
struct AreaList {
    std::vector<Area> areas;
    std::map<std::string, uint16_t> indexOfName;

    void add(uint16_t code, const std::string& name)
    {
        if (indexOfName.count(name) == 0)
            indexOfName[name] = uint16_t(areas.size());
        areas.push_back({code, name});
    }
};

// Fixed-line area codes and their places.
void addFixedAreas(const PhoneNumberOfflineGeocoder& geocoder, AreaList& list)
{
    std::vector<uint16_t> codes{10};
    for (uint16_t c = 20; c <= 29; ++c)
        codes.push_back(c);
    for (uint16_t c = 310; c <= 999; ++c)
        codes.push_back(c);
    for (uint16_t code : codes) {
        const uint64_t national = uint64_t(code) * 100000000ull + 23456789ull;
        const std::string name = describe(geocoder, national);
        if (!name.empty())
            list.add(code, name);
    }
}

struct Section {
    uint16_t prefix;
    std::vector<std::pair<uint16_t, std::string>> runs;  // suffix, description ("" unknown)
};

// Mobile descriptions for every seven-digit start; `mobileOnly` gets the descriptions no
// area of the list has.
std::vector<Section> mobileSections(const PhoneNumberOfflineGeocoder& geocoder, const AreaList& list,
                                    std::set<std::string>& mobileOnly)
{
    std::vector<Section> sections;
    for (uint16_t prefix = 130; prefix <= 199; ++prefix) {
        Section s{prefix, {}};
        bool any = false;
        std::string last = "\x01";
        for (uint32_t suffix = 0; suffix <= 9999; ++suffix) {
            const std::string d = describe(geocoder, (uint64_t(prefix) * 10000 + suffix) * 10000ull);
            if (d == last)
                continue;
            last = d;
            if (d.empty() && s.runs.empty())
                continue;  // below the first known suffix: no record needed
            s.runs.push_back({uint16_t(suffix), d});
            if (!d.empty()) {
                any = true;
                if (!list.indexOfName.count(d))
                    mobileOnly.insert(d);
            }
        }
        if (any)
            sections.push_back(std::move(s));
    }
    return sections;
}

// The areas of the mobile-only descriptions. A fixed-line code may serve several cities
// ("四川省成都市、资阳市、眉山市"); each city named alone by the mobile data gets that code.
std::vector<Area> mobileOnlyAreas(const std::vector<Area>& fixed, const std::set<std::string>& mobileOnly)
{
    std::map<std::string, uint16_t> codeOfCity;
    for (const Area& area : fixed) {
        const std::vector<std::string> parts = splitCities(area.name);
        const std::string province = provinceOf(parts[0]);
        codeOfCity.emplace(parts[0], area.code);
        for (size_t k = 1; k < parts.size(); ++k)
            codeOfCity.emplace(province + parts[k], area.code);
    }
    std::vector<Area> extra;
    for (const std::string& name : mobileOnly) {
        auto it = codeOfCity.find(name);
        if (it == codeOfCity.end())
            it = codeOfCity.find(name + "市");
        extra.push_back({it == codeOfCity.end() ? uint16_t(0) : it->second, name});
    }
    return extra;
}

// Foreign country calling codes.
std::vector<Area> foreignAreas(const PhoneNumberUtil& util)
{
    std::vector<Area> foreign;
    std::set<int> callingCodes;
    util.GetSupportedCallingCodes(&callingCodes);
    for (int code : callingCodes) {
        if (code == 86 || code == 852 || code == 853 || code == 886)
            continue;
        std::string region;
        util.GetRegionCodeForCountryCode(code, &region);
        if (region.empty() || region == "ZZ" || region == "001")
            continue;  // non-geographic codes name no country
        icu::UnicodeString display;
        icu::Locale("", region.c_str()).getDisplayCountry(icu::Locale("zh"), display);
        std::string name;
        display.toUTF8String(name);
        if (!name.empty())
            foreign.push_back({uint16_t(code), name});
    }
    return foreign;
}

// The file's bytes; false (with the reason told) when a name does not fit.
bool assemble(const AreaList& list, const std::vector<Area>& foreign, const std::vector<Section>& sections,
              std::string* file, size_t* recordCount)
{
    std::string body;
    putU16(body, uint32_t(list.areas.size()));
    for (const Area& a : list.areas)
        if (!putArea(body, a.code, a.name)) {
            std::fprintf(stderr, "area name too long: %s\n", a.name.c_str());
            return false;
        }
    putU16(body, uint32_t(foreign.size()));
    for (const Area& a : foreign)
        if (!putArea(body, a.code, a.name)) {
            std::fprintf(stderr, "country name too long: %s\n", a.name.c_str());
            return false;
        }
    std::string records;
    std::string headers;
    const uint32_t recordsStart = uint32_t(2 + 10 * sections.size() + body.size());
    *recordCount = 0;
    for (const Section& s : sections) {
        const uint32_t start = recordsStart + uint32_t(records.size());
        for (const auto& [suffix, name] : s.runs) {
            const uint32_t area = name.empty() ? kUnknownArea : list.indexOfName.at(name);
            const uint32_t v = (uint32_t(suffix) << 10) | area;
            records.push_back(char(v & 0xFF));
            records.push_back(char((v >> 8) & 0xFF));
            records.push_back(char((v >> 16) & 0xFF));
            ++*recordCount;
        }
        putU16(headers, s.prefix);
        putU32(headers, start);
        putU32(headers, uint32_t(recordsStart + records.size() - start));
    }
    putU16(*file, uint32_t(sections.size()));
    *file += headers;
    *file += body;
    *file += records;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* usage = "usage: make_region_data OUTPUT [--report]\n"
                        "  Writes the region file (upbkAtt.dat) from libphonenumber's Chinese-locale geocoder to\n"
                        "  OUTPUT; --report also prints what it holds.\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc < 2 || argc > 3 || (argc == 3 && std::string(argv[2]) != "--report") || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return 64;
    }
    const bool report = argc > 2;
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    const PhoneNumberOfflineGeocoder geocoder;

    AreaList list;
    addFixedAreas(geocoder, list);
    const size_t fixedAreas = list.areas.size();
    std::set<std::string> mobileOnly;
    const std::vector<Section> sections = mobileSections(geocoder, list, mobileOnly);
    const std::vector<Area> extra = mobileOnlyAreas(list.areas, mobileOnly);
    // After the fixed-line areas, so that a fixed-line code finds its own area first.
    for (const Area& a : extra)
        list.add(a.code, a.name);
    const std::vector<Area>& areas = list.areas;
    if (!extra.empty() && fixedAreas > 0 && extra.front().code == areas[fixedAreas - 1].code) {
        std::fprintf(stderr, "area order would merge code %u with the next area\n", extra.front().code);
        return 1;
    }
    if (areas.size() >= kUnknownArea) {
        std::fprintf(stderr, "too many areas (%zu) for 10-bit area indexes\n", areas.size());
        return 1;
    }
    const std::vector<Area> foreign = foreignAreas(util);

    std::string file;
    size_t recordCount = 0;
    if (!assemble(list, foreign, sections, &file, &recordCount))
        return 1;
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(file.data(), std::streamsize(file.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(stderr, "%zu mobile sections, %zu records, %zu Chinese areas (%zu with an area code), %zu foreign, %zu bytes\n",
                 sections.size(), recordCount, areas.size(), fixedAreas, foreign.size(), file.size());
    if (report) {
        for (const Area& a : areas)
            std::printf("area %u %s\n", a.code, a.name.c_str());
        for (const Area& a : foreign)
            std::printf("foreign %u %s\n", a.code, a.name.c_str());
    }
    return 0;
}
