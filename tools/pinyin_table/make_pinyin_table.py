#!/usr/bin/env python3
"""Builds the pinyin reading table of ChineseToPinyin from the Unihan readings.

Usage: make_pinyin_table.py [Unihan_Readings.txt(.bz2)] [output.cpp]

Each code unit from U+3007 to U+9FA5 gets one toneless syllable out of the 403
the client knows (u-umlaut written as u), or none. The reading comes from
kMandarin; when that reading is not one of the 403 syllables, kHanyuPinyin and
then kXHC1983 are tried in their own order. The readings the client is known by
for common polyphonic characters, and the few characters it leaves without a
reading, override the list. The output is deterministic for a given input.
"""
import bz2
import os
import re
import sys
import unicodedata

FIRST = 0x3007
LAST = 0x9FA5

SYLLABLES = """a ai an ang ao ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu ca cai
can cang cao ce cen ceng cha chai chan chang chao che chen cheng chi chong chou chu chuai chuan
chuang chui chun chuo ci cong cou cu cuan cui cun cuo da dai dan dang dao de deng di dia dian diao
die ding diu dong dou du duan dui dun duo e ei en er fa fan fang fei fen feng fo fou fu ga gai gan
gang gao ge gei gen geng gong gou gu gua guai guan guang gui gun guo ha hai han hang hao he hei hen
heng hong hou hu hua huai huan huang hui hun huo ji jia jian jiang jiao jie jin jing jiong jiu ju
juan jue jun ka kai kan kang kao ke ken keng kong kou ku kua kuai kuan kuang kui kun kuo la lai lan
lang lao le lei leng li lian liang liao lie lin ling liu long lou lu luan lue lun luo m ma mai man
mang mao me mei men meng mi mian miao mie min ming miu mo mou mu na nai nan nang nao ne nei nen neng
ng ni nian niang niao nie nin ning niu nong nou nu nuan nue nuo o ou pa pai pan pang pao pei pen
peng pi pian piao pie pin ping po pou pu qi qia qian qiang qiao qie qin qing qiong qiu qu quan que
qun ran rang rao re ren reng ri rong rou ru ruan rui run ruo sa sai san sang sao se sen seng sha shai
shan shang shao she shei shen sheng shi shou shu shua shuai shuan shuang shui shun shuo si song sou
su suan sui sun suo ta tai tan tang tao te teng ti tian tiao tie ting tong tou tu tuan tui tun tuo
wa wai wan wang wei wen weng wo wu xi xia xian xiang xiao xie xin xing xiong xiu xu xuan xue xun ya
yan yang yao ye yi yiao yin ying yo yong you yu yuan yue yun za zai zan zang zao ze zei zen zeng zha
zhai zhan zhang zhao zhe zhei zhen zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun zhuo
zi zong zou zu zuan zui zun zuo""".split()
assert len(SYLLABLES) == 403 and len(set(SYLLABLES)) == 403

# Readings the client's users know these characters by (surnames, everyday words).
OVERRIDES = {
    0x4E00: "yi", 0x884C: "xing", 0x957F: "chang", 0x91CD: "zhong", 0x5355: "dan",
    0x66FE: "zeng", 0x4EC7: "qiu", 0x6734: "po", 0x533A: "qu", 0x4E50: "yue",
    0x89E3: "jie", 0x85CF: "zang", 0x7387: "lu", 0x90FD: "du", 0x8FD8: "hai",
    0x5462: "ni", 0x54EA: "na", 0x4F1A: "kuai", 0x7ED9: "ji", 0x4E86: "le",
    0x7740: "zhe", 0x7684: "de", 0x5730: "di", 0x5F97: "de", 0x548C: "he",
    0x5DEE: "cha", 0x5F39: "dan", 0x6C88: "shen", 0x67E5: "cha", 0x7FDF: "zhai",
    0x7F2A: "mou", 0x5C09: "wei", 0x5452: "m", 0x55EF: "ng", 0x8FD9: "zhei",
    0x8C01: "shei", 0x9D01: "yiao", 0x3007: "ling", 0x9FA5: "yue",
}
# Strokes and marks that are not read as syllables.
NO_READING = {0x4E06, 0x4E36, 0x4E37, 0x4E44, 0x4E5B}

SYLLABLE_SET = set(SYLLABLES)


def toneless(reading):
    """yī -> yi, lǜ -> lu, ńg -> ng; None when the result is not a known syllable."""
    decomposed = unicodedata.normalize("NFD", reading.lower())
    plain = "".join(c for c in decomposed if not unicodedata.combining(c))
    plain = plain.replace("ü", "u").replace("v", "u")
    return plain if plain in SYLLABLE_SET else None


def candidates(field, value):
    if field == "kMandarin":
        return value.split()
    if field in ("kHanyuPinyin", "kXHC1983"):
        out = []
        for item in value.split():
            readings = item.split(":", 1)[1] if ":" in item else item
            out.extend(readings.split(","))
        return out
    return []


def load(path):
    opener = bz2.open if path.endswith(".bz2") else open
    fields = {}
    line_re = re.compile(r"^U\+([0-9A-F]{4,6})\t(kMandarin|kHanyuPinyin|kXHC1983)\t(.*)$")
    with opener(path, "rt", encoding="utf-8") as f:
        for line in f:
            m = line_re.match(line.rstrip("\n"))
            if not m:
                continue
            cp = int(m.group(1), 16)
            if FIRST <= cp <= LAST:
                fields.setdefault(cp, {})[m.group(2)] = m.group(3)
    return fields


def reading_of(cp, fields):
    # Only the unified ideographs of the basic block (and the ideographic zero)
    # are read; punctuation, kana, Hangul and extension A stay without reading.
    if cp in NO_READING or (cp < 0x4E00 and cp not in OVERRIDES):
        return None
    if cp in OVERRIDES:
        return OVERRIDES[cp]
    entry = fields.get(cp, {})
    for field in ("kMandarin", "kHanyuPinyin", "kXHC1983"):
        for cand in candidates(field, entry.get(field, "")):
            s = toneless(cand)
            if s:
                return s
    return None


def main():
    if any(a in ("--help", "-h") for a in sys.argv[1:]):
        print(__doc__.strip())
        return 0
    if len(sys.argv) > 3:
        sys.stderr.write("make_pinyin_table.py: too many arguments (see --help)\n")
        return 64
    src = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/Unihan_Readings.txt.bz2"
    if not os.path.isfile(src):
        sys.stderr.write("make_pinyin_table.py: %s: no such file (Debian's unicode-data has it)\n" % src)
        return 64
    out = sys.argv[2] if len(sys.argv) > 2 else None
    fields = load(src)
    index = {s: i + 1 for i, s in enumerate(SYLLABLES)}  # 0 = no reading
    table = [index[r] if (r := reading_of(cp, fields)) else 0 for cp in range(FIRST, LAST + 1)]
    with_reading = sum(1 for v in table if v)

    lines = [
        "// Generated by tools/pinyin_table/make_pinyin_table.py from Unihan_Readings.txt",
        "// (kMandarin, then kHanyuPinyin, then kXHC1983). Do not edit; rerun the generator.",
        f"// {len(table)} code units U+{FIRST:04X}..U+{LAST:04X}, {with_reading} with a reading.",
        "#include \"ChineseToPinyinTable.h\"",
        "",
        "namespace pinyin_table {",
        "",
        "const char* const kSyllables[kSyllableCount + 1] = {",
        "    \"\",",
    ]
    for i in range(0, len(SYLLABLES), 10):
        lines.append("    " + " ".join(f'"{s}",' for s in SYLLABLES[i:i + 10]))
    lines.append("};")
    lines.append("")
    lines.append("const unsigned short kReadings[kLast - kFirst + 1] = {")
    for i in range(0, len(table), 16):
        lines.append("    " + ",".join(str(v) for v in table[i:i + 16]) + ",")
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace pinyin_table")
    text = "\n".join(lines) + "\n"
    if out:
        with open(out, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    print(f"{with_reading} of {len(table)} code units have a reading", file=sys.stderr)


if __name__ == "__main__":
    sys.exit(main())
