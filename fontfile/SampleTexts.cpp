/*
 * Holds the sample sentences for each script in one constant table and answers questions about
 * them: the text for a script key, the list of distinct texts, and whether a text contains certain
 * stock lines. The preset functions build their menu lists from the constants in the header and a
 * few literals of their own. The views handed out refer to string literals, so they stay valid for
 * the whole run of the program, whatever happens to the vector that carried them.
 */
#include "fontfile/SampleTexts.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace Kernova {
namespace {

// Widely used scripts get a sentence (mostly about typography); historic and
// rarely used scripts a run of consecutive letters of their Unicode block.
// Four-letter script codes share the text of their script name.
constexpr const char* k_arabic = "فن الخط والطباعة يمنح الكلمات روحاً وهيبة بصرية فريدة.";
// The closing mark is the Armenian full stop U+0589, which looks like an ASCII colon but must not
// be replaced by one.
constexpr const char* k_armenian = "Տպագրության արվեստը բառերին տալիս է գեղեցիկ և կենդանի տեսք։";
// The closing danda is U+0964, which lies in the Devanagari block and is shared by several Indic
// scripts. A Bengali font therefore needs that one character besides its own letters to draw the
// whole line.
constexpr const char* k_bengali = "মুদ্রণশিল্প শব্দকে সুন্দর ও প্রাণবন্ত রূপ দেয়।";
constexpr const char* k_canadian_aboriginal = "ᓀᐦᐃᔭᐍᐏᐣ ᒪᓯᓇᐦᐃᑫᐏᐣ";
constexpr const char* k_cherokee = "ᏣᎳᎩ ᎦᏬᏂᎯᏍᏗ ᎠᏍᎦᏯ ᎠᎨᏯ";
constexpr const char* k_cyrillic = "Искусство типографики дарит словам гармонию и живую визуальную форму.";
constexpr const char* k_devanagari = "सुलेख और अक्षरांकन शब्दों को एक सुंदर और जीवंत दृश्य रूप प्रदान करते हैं।";
// Ends with the Ethiopic full stop U+1362, so the line stays within the script's own block apart
// from the spaces.
constexpr const char* k_ethiopic = "የፊደል ጥበብ ለቃላት ውበትን ይሰጣል።";
constexpr const char* k_georgian = "ტიპოგრაფიის ხელოვნება სიტყვებს სილამაზესა და სიცოცხლეს ანიჭებს.";
constexpr const char* k_greek = "Η τέχνη της τυπογραφίας χαρίζει στις λέξεις αρμονία και ζωντανή οπτική μορφή.";
constexpr const char* k_gujarati = "ટાઇપોગ્રાફીની કળા શબ્દોને સુંદર અને જીવંત રૂપ આપે છે.";
constexpr const char* k_gurmukhi = "ਟਾਈਪੋਗ੍ਰਾਫੀ ਦੀ ਕਲਾ ਸ਼ਬਦਾਂ ਨੂੰ ਸੁੰਦਰ ਰੂਪ ਦਿੰਦੀ ਹੈ।";
// Stored in logical order, as Unicode text is: the first letter in the string is the rightmost on
// screen. An editor that shows it right to left has not reversed it, and the bytes must not be
// reordered to suit the display.
constexpr const char* k_hebrew = "אמנות הטיפוגרפיה מעניקה למילים צורה חזותית מלאת חיים והרמוניה.";
// Mixes ideographs with hiragana but has no katakana, so it shows how the two styles sit together
// in one line.
constexpr const char* k_japanese = "文字の美しさは、言葉に命と静けさを与える芸術である。";
constexpr const char* k_kannada = "ಮುದ್ರಣ ಕಲೆ ಪದಗಳಿಗೆ ಸುಂದರ ರೂಪ ನೀಡುತ್ತದೆ.";
constexpr const char* k_khmer = "សិល្បៈនៃការរចនាអក្សរផ្តល់សម្រស់ដល់ពាក្យ។";
// Written in Hangul syllables alone, apart from the spaces and the full stop, so a Korean font
// without ideographs can still draw it.
constexpr const char* k_korean = "타이포그래피는 글자에 시각적인 생명과 조화로운 아름다움을 부여한다.";
constexpr const char* k_lao = "ສິລະປະການພິມໃຫ້ຄວາມງາມແກ່ຖ້ອຍຄຳ.";
constexpr const char* k_malayalam = "അച്ചടിക്കല വാക്കുകൾക്ക് മനോഹരമായ രൂപം നൽകുന്നു.";
constexpr const char* k_myanmar = "ပုံနှိပ်အနုပညာသည် စကားလုံးများကို လှပစေသည်။";
constexpr const char* k_sinhala = "මුද්‍රණ කලාව වචනවලට ලස්සන රූපයක් ලබා දෙයි.";
constexpr const char* k_syriac = "ܫܠܡܐ ܥܠܝܟܘܢ";
constexpr const char* k_tamil = "அச்சுக்கலை சொற்களுக்கு அழகிய வடிவம் தருகிறது.";
constexpr const char* k_telugu = "ముద్రణ కళ పదాలకు అందమైన రూపాన్ని ఇస్తుంది.";

// Maps each script key to its sample. Keys and values are views of string literals, so the table
// copies no text and its entries cannot dangle; a value built at run time would break that. Keys
// must be unique, since a map keeps only one entry for a repeated key. A script with a second key,
// such as "arab" beside "arabic", names the same constant twice, so both keys give the same text.
const std::unordered_map<std::string_view, std::string_view>& sampleTable()
{
    // Built on first use; C++ guarantees one thread-safe initialisation.
    static const std::unordered_map<std::string_view, std::string_view> table = {
        {"adlam", "𞤀𞤁𞤂𞤃𞤄𞤅𞤆𞤇𞤈𞤉𞤊𞤋𞤌𞤍𞤎𞤏𞤐𞤑𞤒𞤓𞤔𞤕𞤖𞤗"},
        {"ahom", "𑜀𑜁𑜂𑜃𑜄𑜅𑜆𑜇𑜈𑜉𑜊𑜋𑜌𑜍𑜎𑜏𑜐𑜑𑜒𑜓𑜔𑜕𑜖𑜗𑜘𑜙𑜚"},
        {"anatolian_hieroglyphs", "𔐀 𔐁 𔐂 𔐃 𔐄 𔐅 𔐆 𔐇 𔐈 𔐉 𔐊 𔐋 𔐌 𔐍 𔐎 𔐏"},
        {"arab", k_arabic},
        {"arabic", k_arabic},
        {"armenian", k_armenian},
        {"armn", k_armenian},
        {"avestan", "𐬀𐬁𐬂𐬃𐬄𐬅𐬆𐬇𐬈𐬉𐬊𐬋𐬌𐬍𐬎𐬏𐬐𐬑𐬒𐬓𐬔𐬕𐬖𐬗"},
        {"balinese", "ᬅᬆᬇᬈᬉᬊᬋᬌᬍᬎᬏᬐᬑᬒᬓᬔᬕᬖᬗᬘᬙᬚᬛᬜ"},
        {"bamum", "ꚠ ꚡ ꚢ ꚣ ꚤ ꚥ ꚦ ꚧ ꚨ ꚩ ꚪ ꚫ ꚬ ꚭ ꚮ ꚯ"},
        {"bassa_vah", "𖫐𖫑𖫒𖫓𖫔𖫕𖫖𖫗𖫘𖫙𖫚𖫛𖫜𖫝𖫞𖫟𖫠𖫡𖫢𖫣𖫤𖫥𖫦𖫧"},
        {"batak", "ᯀᯁᯂᯃᯄᯅᯆᯇᯈᯉᯊᯋᯌᯍᯎᯏᯐᯑᯒᯓᯔᯕᯖᯗ"},
        {"beng", k_bengali},
        {"bengali", k_bengali},
        {"bhaiksuki", "𑰀𑰁𑰂𑰃𑰄𑰅𑰆𑰇𑰈𑰊𑰋𑰌𑰍𑰎𑰏𑰐𑰑𑰒𑰓𑰔𑰕𑰖𑰗𑰘"},
        {"brahmi", "𑀃𑀄𑀅𑀆𑀇𑀈𑀉𑀊𑀋𑀌𑀍𑀎𑀏𑀐𑀑𑀒𑀓𑀔𑀕𑀖𑀗𑀘𑀙𑀚"},
        {"buginese", "ᨀᨁᨂᨃᨄᨅᨆᨇᨈᨉᨊᨋᨌᨍᨎᨏᨐᨑᨒᨓᨔᨕᨖ"},
        {"buhid", "ᝀᝁᝂᝃᝄᝅᝆᝇᝈᝉᝊᝋᝌᝍᝎᝏᝐᝑ"},
        {"canadian_aboriginal", k_canadian_aboriginal},
        {"cans", k_canadian_aboriginal},
        {"carian", "𐊠𐊡𐊢𐊣𐊤𐊥𐊦𐊧𐊨𐊩𐊪𐊫𐊬𐊭𐊮𐊯𐊰𐊱𐊲𐊳𐊴𐊵𐊶𐊷"},
        {"caucasian_albanian", "𐔰𐔱𐔲𐔳𐔴𐔵𐔶𐔷𐔸𐔹𐔺𐔻𐔼𐔽𐔾𐔿𐕀𐕁𐕂𐕃𐕄𐕅𐕆𐕇"},
        {"chakma", "𑄃𑄄𑄅𑄆𑄇𑄈𑄉𑄊𑄋𑄌𑄍𑄎𑄏𑄐𑄑𑄒𑄓𑄔𑄕𑄖𑄗𑄘𑄙𑄚"},
        {"cham", "ꨀꨁꨂꨃꨄꨅꨆꨇꨈꨉꨊꨋꨌꨍꨎꨏꨐꨑꨒꨓꨔꨕꨖꨗ"},
        {"cher", k_cherokee},
        {"cherokee", k_cherokee},
        {"chinese", "文字编排之美，赋予思想以永恒而优雅的视觉生命。"},
        {"chorasmian", "𐾰𐾱𐾲𐾳𐾴𐾵𐾶𐾷𐾸𐾹𐾺𐾻𐾼𐾽𐾾𐾿𐿀𐿁𐿂𐿃𐿄"},
        {"coptic", "ϢϣϤϥϦϧϨϩϪϫϬϭϮϯⲀⲁⲂⲃⲄⲅⲆⲇⲈⲉ"},
        {"cuneiform", "𒀀 𒀁 𒀂 𒀃 𒀄 𒀅 𒀆 𒀇 𒀈 𒀉 𒀊 𒀋 𒀌 𒀍 𒀎 𒀏"},
        {"cypriot", "𐠀𐠁𐠂𐠃𐠄𐠅𐠈𐠊𐠋𐠌𐠍𐠎𐠏𐠐𐠑𐠒𐠓𐠔𐠕𐠖𐠗𐠘𐠙𐠚"},
        {"cypro_minoan", "𒾐 𒾑 𒾒 𒾓 𒾔 𒾕 𒾖 𒾗 𒾘 𒾙 𒾚 𒾛 𒾜 𒾝 𒾞 𒾟"},
        {"cyrillic", k_cyrillic},
        {"cyrl", k_cyrillic},
        {"deseret", "𐐀𐐁𐐂𐐃𐐄𐐅𐐆𐐇𐐈𐐉𐐊𐐋𐐌𐐍𐐎𐐏𐐐𐐑𐐒𐐓𐐔𐐕𐐖𐐗"},
        {"deva", k_devanagari},
        {"devanagari", k_devanagari},
        {"dives_akuru", "𑤀𑤁𑤂𑤃𑤄𑤅𑤆𑤉𑤌𑤍𑤎𑤏𑤐𑤑𑤒𑤓𑤕𑤖𑤘𑤙𑤚𑤛𑤜𑤝"},
        {"dogra", "𑠀𑠁𑠂𑠃𑠄𑠅𑠆𑠇𑠈𑠉𑠊𑠋𑠌𑠍𑠎𑠏𑠐𑠑𑠒𑠓𑠔𑠕𑠖𑠗"},
        {"duployan", "𛰀 𛰁 𛰂 𛰃 𛰄 𛰅 𛰆 𛰇 𛰈 𛰉 𛰊 𛰋 𛰌 𛰍 𛰎 𛰏"},
        {"egyptian_hieroglyphs", "𓀀 𓀁 𓀂 𓀃 𓀄 𓀅 𓀆 𓀇 𓀈 𓀉 𓀊 𓀋 𓀌 𓀍 𓀎 𓀏 𓀐"},
        {"elbasan", "𐔀𐔁𐔂𐔃𐔄𐔅𐔆𐔇𐔈𐔉𐔊𐔋𐔌𐔍𐔎𐔏𐔐𐔑𐔒𐔓𐔔𐔕𐔖𐔗"},
        {"elymaic", "𐿠𐿡𐿢𐿣𐿤𐿥𐿦𐿧𐿨𐿩𐿪𐿫𐿬𐿭𐿮𐿯𐿰𐿱𐿲𐿳𐿴𐿵𐿶"},
        {"emoji", "😀 😁 😂 🤣 😃 😄 😅 😆 😉 😊 😋 😎 😍 😘"},
        {"ethi", k_ethiopic},
        {"ethiopic", k_ethiopic},
        {"geor", k_georgian},
        {"georgian", k_georgian},
        {"glagolitic", "ⰀⰁⰂⰃⰄⰅⰆⰇⰈⰉⰊⰋⰌⰍⰎⰏⰐⰑⰒⰓⰔⰕⰖⰗ"},
        {"gothic", "𐌰𐌱𐌲𐌳𐌴𐌵𐌶𐌷𐌸𐌹𐌺𐌻𐌼𐌽𐌾𐌿𐍀𐍂𐍃𐍄𐍅𐍆𐍇𐍈"},
        {"grantha", "𑌅𑌆𑌇𑌈𑌉𑌊𑌋𑌌𑌏𑌐𑌓𑌔𑌕𑌖𑌗𑌘𑌙𑌚𑌛𑌜𑌝𑌞𑌟𑌠"},
        {"greek", k_greek},
        {"grek", k_greek},
        {"gujarati", k_gujarati},
        {"gujr", k_gujarati},
        {"gunjala_gondi", "𑵠𑵡𑵢𑵣𑵤𑵥𑵧𑵨𑵪𑵫𑵬𑵭𑵮𑵯𑵰𑵱𑵲𑵳𑵴𑵵𑵶𑵷𑵸𑵹"},
        {"gurmukhi", k_gurmukhi},
        {"guru", k_gurmukhi},
        {"hang", k_korean},
        {"hanunoo", "ᜠᜡᜢᜣᜤᜥᜦᜧᜨᜩᜪᜫᜬᜭᜮᜯᜰᜱ"},
        {"hatran", "𐣠𐣡𐣢𐣣𐣤𐣥𐣦𐣧𐣨𐣩𐣪𐣫𐣬𐣭𐣮𐣯𐣰𐣱𐣲𐣴𐣵"},
        {"hebr", k_hebrew},
        {"hebrew", k_hebrew},
        {"hentaigana", "𛀂 𛀃 𛀄 𛀅 𛀆 𛀇 𛀈 𛀉 𛀊 𛀋 𛀌 𛀍 𛀎 𛀏 𛀐 𛀑"},
        {"imperial_aramaic", "𐡀𐡁𐡂𐡃𐡄𐡅𐡆𐡇𐡈𐡉𐡊𐡋𐡌𐡍𐡎𐡏𐡐𐡑𐡒𐡓𐡔𐡕"},
        {"indic_siyaq", "𞱱 𞱲 𞱳 𞱴 𞱵 𞱶 𞱷 𞱸 𞱹 𞱺 𞱻 𞱼 𞱽 𞱾 𞱿 𞲀"},
        {"inscriptional_pahlavi", "𐭠𐭡𐭢𐭣𐭤𐭥𐭦𐭧𐭨𐭩𐭪𐭫𐭬𐭭𐭮𐭯𐭰𐭱𐭲"},
        {"inscriptional_parthian", "𐭀𐭁𐭂𐭃𐭄𐭅𐭆𐭇𐭈𐭉𐭊𐭋𐭌𐭍𐭎𐭏𐭐𐭑𐭒𐭓𐭔𐭕"},
        {"japanese", k_japanese},
        {"javanese", "ꦲꦏ꧀ꦱꦫꦗꦮ"},
        {"jpan", k_japanese},
        {"kaithi", "𑂃𑂄𑂅𑂆𑂇𑂈𑂉𑂊𑂋𑂌𑂍𑂎𑂏𑂐𑂑𑂒𑂓𑂔𑂕𑂖𑂗𑂘𑂙𑂚"},
        {"kannada", k_kannada},
        {"kawi", "𑼂𑼄𑼅𑼆𑼇𑼈𑼉𑼊𑼋𑼌𑼍𑼎𑼏𑼐𑼒𑼓𑼔𑼕𑼖𑼗𑼘𑼙𑼚𑼛"},
        {"kayah_li", "ꤊꤋꤌꤍꤎꤏꤐꤑꤒꤓꤔꤕꤖꤗꤘꤙꤚꤛꤜꤝꤞꤟꤠꤡ"},
        {"kharoshthi", "𐨀𐨐𐨑𐨒𐨓𐨕𐨖𐨗𐨙𐨚𐨛𐨜𐨝𐨞𐨟𐨠𐨡𐨢𐨣𐨤𐨥𐨦𐨧𐨨"},
        {"khmer", k_khmer},
        {"khmr", k_khmer},
        {"khojki", "𑈀𑈁𑈂𑈃𑈄𑈅𑈆𑈇𑈈𑈉𑈊𑈋𑈌𑈍𑈎𑈏𑈐𑈑𑈓𑈔𑈕𑈖𑈗𑈘"},
        {"khudawadi", "𑊰𑊱𑊲𑊳𑊴𑊵𑊶𑊷𑊸𑊹𑊺𑊻𑊼𑊽𑊾𑊿𑋀𑋁𑋂𑋃𑋄𑋅𑋆𑋇"},
        {"knda", k_kannada},
        {"korean", k_korean},
        {"lao", k_lao},
        {"laoo", k_lao},
        {"latin", kDefaultSampleText},
        {"lepcha", "ᰀᰁᰂᰃᰄᰅᰆᰇᰈᰉᰊᰋᰌᰍᰎᰏᰐᰑᰒᰓᰔᰕᰖᰗ"},
        {"limbu", "ᤀᤁᤂᤃᤄᤅᤆᤇᤈᤉᤊᤋᤌᤍᤎᤏᤐᤑᤒᤓᤔᤕᤖᤗ"},
        {"linear_a", "𐘀 𐘁 𐘂 𐘃 𐘄 𐘅 𐘆 𐘇 𐘈 𐘉 𐘊 𐘋 𐘌 𐘍 𐘎 𐘏"},
        {"linear_b", "𐀀 𐀁 𐀂 𐀃 𐀄 𐀅 𐀆 𐀇 𐀈 𐀉 𐀊 𐀋 𐀍 𐀎 𐀏 𐀐"},
        {"lisu", "ꓐꓑꓒꓓꓔꓕꓖꓗꓘꓙꓚꓛꓜꓝꓞꓟꓠꓡꓢꓣꓤꓥꓦꓧ"},
        {"lycian", "𐊀𐊁𐊂𐊃𐊄𐊅𐊆𐊇𐊈𐊉𐊊𐊋𐊌𐊍𐊎𐊏𐊐𐊑𐊒𐊓𐊔𐊕𐊖𐊗"},
        {"lydian", "𐤠𐤡𐤢𐤣𐤤𐤥𐤦𐤧𐤨𐤩𐤪𐤫𐤬𐤭𐤮𐤯𐤰𐤱𐤲𐤳𐤴𐤵𐤶𐤷"},
        {"mahajani", "𑅐𑅑𑅒𑅓𑅔𑅕𑅖𑅗𑅘𑅙𑅚𑅛𑅜𑅝𑅞𑅟𑅠𑅡𑅢𑅣𑅤𑅥𑅦𑅧"},
        {"makasar", "𑻠𑻡𑻢𑻣𑻤𑻥𑻦𑻧𑻨𑻩𑻪𑻫𑻬𑻭𑻮𑻯𑻰𑻱𑻲"},
        {"malayalam", k_malayalam},
        {"mandaic", "ࡀࡁࡂࡃࡄࡅࡆࡇࡈࡉࡊࡋࡌࡍࡎࡏࡐࡑࡒࡓࡔࡕࡖࡗ"},
        {"manichaean", "𐫀𐫁𐫂𐫃𐫄𐫅𐫆𐫇𐫉𐫊𐫋𐫌𐫍𐫎𐫏𐫐𐫑𐫒𐫓𐫔𐫕𐫖𐫗𐫘"},
        {"marchen", "𑱲𑱳𑱴𑱵𑱶𑱷𑱸𑱹𑱺𑱻𑱼𑱽𑱾𑱿𑲀𑲁𑲂𑲃𑲄𑲅𑲆𑲇𑲈𑲉"},
        {"masaram_gondi", "𑴀𑴁𑴂𑴃𑴄𑴅𑴆𑴈𑴉𑴋𑴌𑴍𑴎𑴏𑴐𑴑𑴒𑴓𑴔𑴕𑴖𑴗𑴘𑴙"},
        {"math", "∀x∈ℝ, ∃y: ∫₀^∞ e^(-x²) dx = √π/2 ≠ ∅"},
        {"mayan_numerals", "𝋠 𝋡 𝋢 𝋣 𝋤 𝋥 𝋦 𝋧 𝋨 𝋩 𝋪 𝋫 𝋬 𝋭 𝋮 𝋯"},
        {"medefaidrin", "𖹀𖹁𖹂𖹃𖹄𖹅𖹆𖹇𖹈𖹉𖹊𖹋𖹌𖹍𖹎𖹏𖹐𖹑𖹒𖹓𖹔𖹕𖹖𖹗"},
        {"meetei_mayek", "ꫠꫡꫢꫣꫤꫥꫦꫧꫨꫩꫪꫲꯀꯁꯂꯃꯄꯅꯆꯇꯈꯉꯊꯋ"},
        {"mende_kikakui", "𞠀 𞠁 𞠂 𞠃 𞠄 𞠅 𞠆 𞠇 𞠈 𞠉 𞠊 𞠋 𞠌 𞠍 𞠎 𞠏"},
        {"meroitic", "𐦀𐦁𐦂𐦃𐦄𐦅𐦆𐦇𐦈𐦉𐦊𐦋𐦌𐦍𐦎𐦏𐦐𐦑𐦒𐦓𐦔𐦕𐦖𐦗"},
        {"miao", "𖼀𖼁𖼂𖼃𖼄𖼅𖼆𖼇𖼈𖼉𖼊𖼋𖼌𖼍𖼎𖼏𖼐𖼑𖼒𖼓𖼔𖼕𖼖𖼗"},
        {"mlym", k_malayalam},
        {"modi", "𑘀𑘁𑘂𑘃𑘄𑘅𑘆𑘇𑘈𑘉𑘊𑘋𑘌𑘍𑘎𑘏𑘐𑘑𑘒𑘓𑘔𑘕𑘖𑘗"},
        {"mongolian", "ᠮᠣᠩᠭᠣᠯ ᠪᠢᠴᠢᠭ"},
        {"mro", "𖩀𖩁𖩂𖩃𖩄𖩅𖩆𖩇𖩈𖩉𖩊𖩋𖩌𖩍𖩎𖩏𖩐𖩑𖩒𖩓𖩔𖩕𖩖𖩗"},
        {"multani", "𑊀𑊁𑊂𑊃𑊄𑊅𑊆𑊈𑊊𑊋𑊌𑊍𑊏𑊐𑊑𑊒𑊓𑊔𑊕𑊖𑊗𑊘𑊙𑊚"},
        {"music", "𝄞 𝄢 𝄡 𝅗𝅥 𝅘𝅥 𝅘𝅥𝅮 𝅘𝅥𝅯 𝄽 𝄾 ♩ ♪ ♫ ♬ ♭ ♮ ♯"},
        {"myanmar", k_myanmar},
        {"mymr", k_myanmar},
        {"nabataean", "𐢀𐢁𐢂𐢃𐢄𐢅𐢆𐢇𐢈𐢉𐢊𐢋𐢌𐢍𐢎𐢏𐢐𐢑𐢒𐢓𐢔𐢕𐢖𐢗"},
        {"nag_mundari", "𞓐𞓑𞓒𞓓𞓔𞓕𞓖𞓗𞓘𞓙𞓚𞓛𞓜𞓝𞓞𞓟𞓠𞓡𞓢𞓣𞓤𞓥𞓦𞓧"},
        {"nandinagari", "𑦠𑦡𑦢𑦣𑦤𑦥𑦦𑦧𑦪𑦫𑦬𑦭𑦮𑦯𑦰𑦱𑦲𑦳𑦴𑦵𑦶𑦷𑦸𑦹"},
        {"new_tai_lue", "ᦀᦁᦂᦃᦄᦅᦆᦇᦈᦉᦊᦋᦌᦍᦎᦏᦐᦑᦒᦓᦔᦕᦖᦗ"},
        {"newa", "𑐀𑐁𑐂𑐃𑐄𑐅𑐆𑐇𑐈𑐉𑐊𑐋𑐌𑐍𑐎𑐏𑐐𑐑𑐒𑐓𑐔𑐕𑐖𑐗"},
        {"nko", "ߊߋߌߍߎߏߐߑߒߓߔߕߖߗߘߙߚߛߜߝߞߟߠߡ"},
        {"np_hmong", "𞄀𞄁𞄂𞄃𞄄𞄅𞄆𞄇𞄈𞄉𞄊𞄋𞄌𞄍𞄎𞄏𞄐𞄑𞄒𞄓𞄔𞄕𞄖𞄗"},
        {"ogham", "ᚁᚂᚃᚄᚅᚆᚇᚈᚉᚊᚋᚌᚍᚎᚏᚐᚑᚒᚓᚔᚕᚖᚗᚘ"},
        {"ol_chiki", "ᱚᱛᱜᱝᱞᱟᱠᱡᱢᱣᱤᱥᱦᱧᱨᱩᱪᱫᱬᱭᱮᱯᱰᱱ"},
        {"old_hungarian", "𐲀𐲁𐲂𐲃𐲄𐲅𐲆𐲇𐲈𐲉𐲊𐲋𐲌𐲍𐲎𐲏𐲐𐲑𐲒𐲓𐲔𐲕𐲖𐲗"},
        {"old_italic", "𐌀𐌁𐌂𐌃𐌄𐌅𐌆𐌇𐌈𐌉𐌊𐌋𐌌𐌍𐌎𐌏𐌐𐌑𐌒𐌓𐌔𐌕𐌖𐌗"},
        {"old_north_arabian", "𐪀𐪁𐪂𐪃𐪄𐪅𐪆𐪇𐪈𐪉𐪊𐪋𐪌𐪍𐪎𐪏𐪐𐪑𐪒𐪓𐪔𐪕𐪖𐪗"},
        {"old_permic", "𐍐𐍑𐍒𐍓𐍔𐍕𐍖𐍗𐍘𐍙𐍚𐍛𐍜𐍝𐍞𐍟𐍠𐍡𐍢𐍣𐍤𐍥𐍦𐍧"},
        {"old_persian", "𐎠𐎡𐎢𐎣𐎤𐎥𐎦𐎧𐎨𐎩𐎪𐎫𐎬𐎭𐎮𐎯𐎰𐎱𐎲𐎳𐎴𐎵𐎶𐎷"},
        {"old_sogdian", "𐼀𐼁𐼂𐼃𐼄𐼅𐼆𐼇𐼈𐼉𐼊𐼋𐼌𐼍𐼎𐼏𐼐𐼑𐼒𐼓𐼔𐼕𐼖𐼗"},
        {"old_south_arabian", "𐩠𐩡𐩢𐩣𐩤𐩥𐩦𐩧𐩨𐩩𐩪𐩫𐩬𐩭𐩮𐩯𐩰𐩱𐩲𐩳𐩴𐩵𐩶𐩷"},
        {"old_turkic", "𐰀𐰁𐰂𐰃𐰄𐰅𐰆𐰇𐰈𐰉𐰊𐰋𐰌𐰍𐰎𐰏𐰐𐰑𐰒𐰓𐰔𐰕𐰖𐰗"},
        {"old_uyghur", "𐽰𐽱𐽲𐽳𐽴𐽵𐽶𐽷𐽸𐽹𐽺𐽻𐽼𐽽𐽾𐽿𐾀𐾁"},
        {"oriya", "ମୁଦ୍ରଣ କଳା ଶବ୍ଦକୁ ସୁନ୍ଦର ରୂପ ଦିଏ।"},
        {"osage", "𐒰𐒱𐒲𐒳𐒴𐒵𐒶𐒷𐒸𐒹𐒺𐒻𐒼𐒽𐒾𐒿𐓀𐓁𐓂𐓃𐓄𐓅𐓆𐓇"},
        {"osmanya", "𐒀𐒁𐒂𐒃𐒄𐒅𐒆𐒇𐒈𐒉𐒊𐒋𐒌𐒍𐒎𐒏𐒐𐒑𐒒𐒓𐒔𐒕𐒖𐒗"},
        {"ottoman_siyaq", "𞴁 𞴂 𞴃 𞴄 𞴅 𞴆 𞴇 𞴈 𞴉 𞴊 𞴋 𞴌 𞴍 𞴎 𞴏 𞴐"},
        {"pahawh_hmong", "𖬀𖬁𖬂𖬃𖬄𖬅𖬆𖬇𖬈𖬉𖬊𖬋𖬌𖬍𖬎𖬏𖬐𖬑𖬒𖬓𖬔𖬕𖬖𖬗"},
        {"palmyrene", "𐡠𐡡𐡢𐡣𐡤𐡥𐡦𐡧𐡨𐡩𐡪𐡫𐡬𐡭𐡮𐡯𐡰𐡱𐡲𐡳𐡴𐡵𐡶"},
        {"pau_cin_hau", "𑫀𑫁𑫂𑫃𑫄𑫅𑫆𑫇𑫈𑫉𑫊𑫋𑫌𑫍𑫎𑫏𑫐𑫑𑫒𑫓𑫔𑫕𑫖𑫗"},
        {"phags_pa", "ꡀꡁꡂꡃꡄꡅꡆꡇꡈꡉꡊꡋꡌꡍꡎꡏꡐꡑꡒꡓꡔꡕꡖꡗ"},
        {"phoenician", "𐤀𐤁𐤂𐤃𐤄𐤅𐤆𐤇𐤈𐤉𐤊𐤋𐤌𐤍𐤎𐤏𐤐𐤑𐤒𐤓𐤔𐤕"},
        {"psalter_pahlavi", "𐮀𐮁𐮂𐮃𐮄𐮅𐮆𐮇𐮈𐮉𐮊𐮋𐮌𐮍𐮎𐮏𐮐𐮑"},
        {"rejang", "ꤰꤱꤲꤳꤴꤵꤶꤷꤸꤹꤺꤻꤼꤽꤾꤿꥀꥁꥂꥃꥄꥅꥆ"},
        {"rohingya", "𐴀𐴁𐴂𐴃𐴄𐴅𐴆𐴇𐴈𐴉𐴊𐴋𐴌𐴍𐴎𐴏𐴐𐴑𐴒𐴓𐴔𐴕𐴖𐴗"},
        {"runic", "ᚠᚡᚢᚣᚤᚥᚦᚧᚨᚩᚪᚫᚬᚭᚮᚯᚰᚱᚲᚳᚴᚵᚶᚷ"},
        {"samaritan", "ࠀࠁࠂࠃࠄࠅࠆࠇࠈࠉࠊࠋࠌࠍࠎࠏࠐࠑࠒࠓࠔࠕ"},
        {"saurashtra", "ꢂꢃꢄꢅꢆꢇꢈꢉꢊꢋꢌꢍꢎꢏꢐꢑꢒꢓꢔꢕꢖꢗꢘꢙ"},
        {"sharada", "𑆃𑆄𑆅𑆆𑆇𑆈𑆉𑆊𑆋𑆌𑆍𑆎𑆏𑆐𑆑𑆒𑆓𑆔𑆕𑆖𑆗𑆘𑆙𑆚"},
        {"shavian", "𐑐𐑑𐑒𐑓𐑔𐑕𐑖𐑗𐑘𐑙𐑚𐑛𐑜𐑝𐑞𐑟𐑠𐑡𐑢𐑣𐑤𐑥𐑦𐑧"},
        {"siddham", "𑖀𑖁𑖂𑖃𑖄𑖅𑖆𑖇𑖈𑖉𑖊𑖋𑖌𑖍𑖎𑖏𑖐𑖑𑖒𑖓𑖔𑖕𑖖𑖗"},
        {"signwriting", "𝠀 𝠁 𝠂 𝠃 𝠄 𝠅 𝠆 𝠇 𝠈 𝠉 𝠊 𝠋 𝠌 𝠍 𝠎 𝠏"},
        {"sinh", k_sinhala},
        {"sinhala", k_sinhala},
        {"sogdian", "𐼰𐼱𐼲𐼳𐼴𐼵𐼶𐼷𐼸𐼹𐼺𐼻𐼼𐼽𐼾𐼿𐽀𐽁𐽂𐽃𐽄𐽅"},
        {"sora_sompeng", "𑃐𑃑𑃒𑃓𑃔𑃕𑃖𑃗𑃘𑃙𑃚𑃛𑃜𑃝𑃞𑃟𑃠𑃡𑃢𑃣𑃤𑃥𑃦𑃧"},
        {"soyombo", "𑩐𑩜𑩝𑩞𑩟𑩠𑩡𑩢𑩣𑩤𑩥𑩦𑩧𑩨𑩩𑩪𑩫𑩬𑩭𑩮𑩯𑩰𑩱𑩲"},
        {"sundanese", "ᮃᮄᮅᮆᮇᮈᮉᮊᮋᮌᮍᮎᮏᮐᮑᮒᮓᮔᮕᮖᮗᮘᮙᮚ"},
        {"sunuwar", "𑯀𑯁𑯂𑯃𑯄𑯅𑯆𑯇𑯈𑯉𑯊𑯋𑯌𑯍𑯎𑯏𑯐𑯑𑯒𑯓𑯔𑯕𑯖𑯗"},
        {"sylheti_nagri", "ꠀꠁꠃꠄꠅꠇꠈꠉꠊꠌꠍꠎꠏꠐꠑꠒꠓꠔꠕꠖꠗꠘꠙꠚ"},
        {"symbol", "← ↑ → ↓ ↔ ↕ ↖ ↗ ↘ ↙ ① ② ③ ④ ⑤ ⑥ ⑦ ⑧ ⑨ ⑩"},
        {"syr", k_syriac},
        {"syriac", k_syriac},
        {"tagalog", "ᜀᜁᜂᜃᜄᜅᜆᜇᜈᜉᜊᜋᜌᜍᜎᜏᜐᜑᜟ"},
        {"tagbanwa", "ᝠᝡᝢᝣᝤᝥᝦᝧᝨᝩᝪᝫᝬᝮᝯᝰ"},
        {"tai_le", "ᥐᥑᥒᥓᥔᥕᥖᥗᥘᥙᥚᥛᥜᥝᥞᥟᥠᥡᥢᥣᥤᥥᥦᥧ"},
        {"tai_tham", "ᨠᨡᨢᨣᨤᨥᨦᨧᨨᨩᨪᨫᨬᨭᨮᨯᨰᨱᨲᨳᨴᨵᨶᨷ"},
        {"tai_viet", "ꪀꪁꪂꪃꪄꪅꪆꪇꪈꪉꪊꪋꪌꪍꪎꪏꪐꪑꪒꪓꪔꪕꪖꪗ"},
        {"takri", "𑚀𑚁𑚂𑚃𑚄𑚅𑚆𑚇𑚈𑚉𑚊𑚋𑚌𑚍𑚎𑚏𑚐𑚑𑚒𑚓𑚔𑚕𑚖𑚗"},
        {"tamil", k_tamil},
        {"tamil_supplement", "𑿀 𑿁 𑿂 𑿃 𑿄 𑿅 𑿆 𑿇 𑿈 𑿉 𑿊 𑿋 𑿌 𑿍 𑿎 𑿏"},
        {"tamld", k_tamil},
        {"tangsa", "𖩰𖩱𖩲𖩳𖩴𖩵𖩶𖩷𖩸𖩹𖩺𖩻𖩼𖩽𖩾𖩿𖪀𖪁𖪂𖪃𖪄𖪅𖪆𖪇"},
        {"tangut", "𗀀 𗀁 𗀂 𗀃 𗀄 𗀅 𗀆 𗀇 𗀈 𗀉 𗀊 𗀋 𗀌 𗀍 𗀎 𗀏"},
        {"telu", k_telugu},
        {"telugu", k_telugu},
        {"thaana", "ދިވެހި ބަސް"},
        {"thai", "ศิลปะแห่งการจัดวางตัวอักษรสร้างเสน่ห์และความงดงามให้แก่ถ้อยคำ"},
        {"tibetan", "ཡི་གེའི་སྒྱུ་རྩལ་གྱིས་ཚིག་ལ་མཛེས་སྡུག་སྟེར།"},
        {"tifinagh", "ⵜⴰⵎⴰⵣⵉⵖⵜ ⵜⴰⵜⵔⴰⵔⵜ"},
        {"tirhuta", "𑒀𑒁𑒂𑒃𑒄𑒅𑒆𑒇𑒈𑒉𑒊𑒋𑒌𑒍𑒎𑒏𑒐𑒑𑒒𑒓𑒔𑒕𑒖𑒗"},
        {"todhri", "𐗀𐗁𐗂𐗃𐗄𐗅𐗆𐗇𐗈𐗉𐗊𐗋𐗌𐗍𐗎𐗏𐗐𐗑𐗒𐗓𐗔𐗕𐗖𐗗"},
        {"toto", "𞊐𞊑𞊒𞊓𞊔𞊕𞊖𞊗𞊘𞊙𞊚𞊛𞊜𞊝𞊞𞊟𞊠𞊡𞊢𞊣𞊤𞊥𞊦𞊧"},
        {"ugaritic", "𐎀𐎁𐎂𐎃𐎄𐎅𐎆𐎇𐎈𐎉𐎊𐎋𐎌𐎍𐎎𐎏𐎐𐎑𐎒𐎓𐎔𐎕𐎖𐎗"},
        {"vai", "ꔀ ꔁ ꔂ ꔃ ꔄ ꔅ ꔆ ꔇ ꔈ ꔉ ꔊ ꔋ ꔌ ꔍ ꔎ ꔏ"},
        {"vithkuqi", "𐕰𐕱𐕲𐕳𐕴𐕵𐕶𐕷𐕸𐕹𐕺𐕼𐕽𐕾𐕿𐖀𐖁𐖂𐖃𐖄𐖅𐖆𐖇𐖈"},
        {"wancho", "𞋀𞋁𞋂𞋃𞋄𞋅𞋆𞋇𞋈𞋉𞋊𞋋𞋌𞋍𞋎𞋏𞋐𞋑𞋒𞋓𞋔𞋕𞋖𞋗"},
        {"warang_citi", "𑢠𑢡𑢢𑢣𑢤𑢥𑢦𑢧𑢨𑢩𑢪𑢫𑢬𑢭𑢮𑢯𑢰𑢱𑢲𑢳𑢴𑢵𑢶𑢷"},
        {"yezidi", "𐺀𐺁𐺂𐺃𐺄𐺅𐺆𐺇𐺈𐺉𐺊𐺋𐺌𐺍𐺎𐺏𐺐𐺑𐺒𐺓𐺔𐺕𐺖𐺗"},
        {"yi", "ꀀ ꀁ ꀂ ꀃ ꀄ ꀅ ꀆ ꀇ ꀈ ꀉ ꀊ ꀋ ꀌ ꀍ ꀎ ꀏ"},
        {"zanabazar_square", "𑨀𑨋𑨌𑨍𑨎𑨏𑨐𑨑𑨒𑨓𑨔𑨕𑨖𑨗𑨘𑨙𑨚𑨛𑨜𑨝𑨞𑨟𑨠𑨡"},
        {"znamenny", "𜽐 𜽑 𜽒 𜽓 𜽔 𜽕 𜽖 𜽗 𜽘 𜽙 𜽚 𜽛 𜽜 𜽝 𜽞 𜽟"},
    };
    // The table has static storage, so the reference stays valid after the call and callers may
    // iterate over it without copying.
    return table;
}

}  // namespace

// Looks the key up exactly as given, with no folding of case or trimming: "arabic" and "arab" give
// the Arabic sentence, while "Arabic" falls through to the Latin pangram. The words "latin_ext"
// and "vietnamese", which the script detection can produce, have no entry and get the pangram as
// well, which suits fonts with Latin letters.
std::string sampleTextForScript(std::string_view key)
{
    const auto& table = sampleTable();
    const auto it = table.find(key);
    // The result is a copy of its own, so the caller may change it without touching the table.
    if (it != table.end())
        return std::string(it->second);
    // An unknown or empty key is not an error; the caller receives displayable text in either
    // case.
    return std::string(kDefaultSampleText);
}

// Collects the table's values without repeats and sorts them, so the result does not depend on the
// hash order of the map.
std::vector<std::string_view> allSampleTexts()
{
    std::vector<std::string_view> texts;
    // The comparison is by content, not by address, so the text shared by "arab" and "arabic" is
    // added once. Searching the growing vector for each entry takes quadratic time, which is
    // acceptable for a table of this size.
    for (const auto& [key, text] : sampleTable())
        if (std::find(texts.begin(), texts.end(), text) == texts.end())
            texts.push_back(text);
    // An unordered map may iterate in a different order from one library to another. Sorting
    // compares the UTF-8 bytes as unsigned values, which puts texts in code point order: the Latin
    // pangram, starting with an ASCII letter, comes before texts whose first character is outside
    // ASCII.
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Searches a lower-cased copy of the text for short fragments of stock lines, so a pangram still
// counts when other words surround it or its ending was changed.
bool containsStockPangram(std::string_view text)
{
    // Only the copy is folded, not the markers, so a marker added below must be written in lower
    // case or it can never match.
    const std::string folded = Text::lowerAscii(text);
    // Example: "THE QUICK BROWN FOX!" folds to "the quick brown fox!" and contains the third
    // marker, so the answer is true although the rest of the sentence is absent. An empty text
    // contains none of them and gives false.
    for (const std::string_view marker : {std::string_view("sphinx of black quartz"), std::string_view("almost before"),
                                          std::string_view("the quick brown fox")})
        if (folded.find(marker) != std::string::npos)
            return true;
    return false;
}

// The vector's order is the order of the presets, with the default sample first. The
// figures-and-capitals line is not part of this list, because it belongs below the separator.
std::vector<std::string_view> headerSamplePresets()
{
    return {kDefaultSampleText, kQuickBrownFoxText, kPackMyBoxText, kAlmostBeforeText, kVexinglyQuickText,
            kJackdawsText};
}

// Shares four lines with the header presets and ends with a typographer's test word, which packs
// many characteristic letter shapes into one short line.
std::vector<std::string_view> printSamplePresets()
{
    return {kDefaultSampleText, kQuickBrownFoxText, kPackMyBoxText, kVexinglyQuickText, "Hamburgefontsiv"};
}

// Builds the pairs of text and label in two passes: the list first marks the entries whose label
// equals their text, and a loop then fills those labels in. The position of an entry is its index,
// so inserting or reordering entries changes which preset an index selects.
std::vector<SamplePreset> compareSamplePresets()
{
    // A default-constructed view is empty and serves as the mark for "label equals text", which
    // saves writing each sentence twice.
    const std::string_view same;
    std::vector<SamplePreset> presets{
        {kDefaultSampleText, same},
        {kQuickBrownFoxText, same},
        {kPackMyBoxText, same},
        {"HAMBURGEVONS", same},
        {kJackdawsText, same},
        {kVexinglyQuickText, same},
        {"0123456789 & ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz", "0123456789 Numbers & Symbols"},
        {"Grumpy wizards make toxic brew for the evil Queen and Jack.", "Grumpy wizards make toxic brew..."},
    };
    // After this loop no preset has an empty label. The "HAMBURGEVONS" entry, for example, becomes
    // its own label, while the alphabet line keeps "0123456789 Numbers & Symbols".
    for (SamplePreset& preset : presets)
        if (preset.label.empty())
            preset.label = preset.text;
    // The vector is returned by value, but its views still refer to literals, so no entry depends
    // on the local variables here.
    return presets;
}

}  // namespace Kernova
