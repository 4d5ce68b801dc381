/*
 * Looks up the gender of a first name in two sorted tables that are fixed at compile time. The
 * name is first brought into the form of the table entries, lower case without diacritics, and
 * then searched for as a whole, in the male table before the female one. The result is none when
 * neither table has it. Nothing is changed at run time, so calls do not depend on each other or on
 * their order. The compiler checks the sorting that the search relies on.
 */
#include "FirstNameLexicon.h"

#include "TextHelpers.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Lower-case names without diacritics, sorted for binary search; no name is in both tables.
constexpr std::array<std::string_view, 422> kMaleNames = {
    "aaron", "achim", "adam", "adrian", "ahmad", "ahmed", "alan", "albert", "alexander", "alfred",
    "ali", "alois", "andre", "andreas", "andrew", "andy", "anthony", "anton", "antonio", "armin",
    "arne", "arnold", "arthur", "artur", "axel", "baran", "barry", "bastian", "ben", "benedikt",
    "benjamin", "bernd", "bernhard", "bert", "bertram", "bill", "bjorn", "bob", "boris", "brad",
    "bradley", "brandon", "brian", "bruce", "bruno", "bryan", "burak", "burkhard", "calvin", "can",
    "carl", "carlo", "carlos", "carsten", "cedric", "cem", "charles", "christian", "christoph",
    "christopher", "claus", "clemens", "colin", "connor", "constantin", "cornelius", "craig",
    "curt", "dan", "daniel", "danny", "dario", "darius", "david", "dean", "deniz", "dennis",
    "derek", "diego", "dieter", "dietmar", "dietrich", "dirk", "dominic", "dominik", "donald",
    "douglas", "dustin", "dylan", "eberhard", "eckhard", "edgar", "eduard", "edward", "edwin",
    "egon", "elias", "eliot", "emanuel", "emil", "emir", "emre", "enrico", "eric", "erik", "ernst",
    "erwin", "ethan", "eugen", "fabian", "fabio", "falk", "felix", "ferdinand", "fernando", "filip",
    "finn", "florian", "francesco", "frank", "franz", "fred", "frederik", "friedrich", "fritz",
    "gabriel", "gary", "georg", "george", "gerald", "gerard", "gerd", "gerhard", "gernot", "gero",
    "gerrit", "gilbert", "giovanni", "gordon", "gottfried", "graham", "gregor", "gregory", "guido",
    "gunnar", "gunter", "gunther", "gustav", "hagen", "hakan", "hamza", "hannes", "hans", "harald",
    "harold", "harry", "hartmut", "hasan", "hassan", "hauke", "heiko", "heiner", "heinrich",
    "heinz", "helge", "helmut", "hendrik", "henning", "henry", "herbert", "hermann", "holger",
    "horst", "hubert", "hugo", "hussein", "ian", "ibrahim", "ingo", "isaac", "ivan", "jack",
    "jacob", "jakob", "james", "jan", "janek", "jannik", "jannis", "jared", "jason", "jasper",
    "jeff", "jeffrey", "jens", "jeremy", "jerome", "jerry", "jesse", "jim", "jimmy", "joachim",
    "joe", "joel", "johann", "johannes", "john", "jon", "jonas", "jonathan", "jorg", "jorge",
    "jose", "josef", "joseph", "joshua", "juan", "julian", "julius", "jurgen", "justin", "justus",
    "kai", "karim", "karl", "karsten", "keith", "kemal", "ken", "kenneth", "kevin", "kilian",
    "klaus", "konrad", "konstantin", "kurt", "lars", "laurenz", "lennard", "lennart", "leo", "leon",
    "leonard", "leonardo", "leopold", "levin", "lewis", "liam", "linus", "lorenz", "lothar",
    "louis", "ludwig", "luis", "lukas", "lutz", "malte", "manfred", "manuel", "marc", "marcel",
    "marco", "marcus", "mario", "marius", "mark", "marko", "markus", "martin", "marvin", "mathias",
    "matteo", "matthew", "matthias", "mattis", "max", "maximilian", "mehmet", "michael", "miguel",
    "mika", "mike", "milan", "mirko", "mohamed", "mohammad", "mohammed", "moritz", "murat",
    "mustafa", "nathan", "neil", "nicholas", "nick", "nico", "nicolas", "niklas", "nikolai",
    "nikolaus", "nils", "noah", "norbert", "norman", "olaf", "oliver", "omar", "oscar", "oskar",
    "osman", "oswald", "otto", "pablo", "patrick", "paul", "pedro", "peter", "phil", "philip",
    "philipp", "pierre", "piet", "pietro", "rainer", "ralf", "ralph", "randy", "raphael", "raymond",
    "reiner", "reinhard", "reinhold", "rene", "ricardo", "richard", "rick", "robert", "roberto",
    "roger", "roland", "rolf", "roman", "ronald", "ronny", "ross", "roy", "rudi", "rudolf",
    "rupert", "russell", "ryan", "salvatore", "sam", "samir", "samuel", "scott", "sean",
    "sebastian", "selim", "sergio", "seth", "siegfried", "sigmund", "silas", "simon", "soren",
    "stefan", "steffen", "stephan", "stephen", "steve", "steven", "sven", "sylvester", "theo",
    "theodor", "thies", "thilo", "thomas", "thorben", "thorsten", "till", "tim", "timo", "timothy",
    "tobias", "todd", "tom", "tommy", "torben", "torsten", "travis", "trevor", "tristan", "tyler",
    "udo", "ulf", "ulrich", "uwe", "valentin", "veit", "victor", "viktor", "vincent", "vincenzo",
    "vito", "volker", "walter", "wayne", "werner", "wilfried", "wilhelm", "will", "willi",
    "william", "willy", "wolf", "wolfgang", "yannick", "yannik", "yasin", "yusuf", "zachary",
};

// The size is written out and has to change with the entries. Too many names do not compile; too
// few leave empty entries at the end, which sort before every name and so fail the check below. A
// shorter name comes before a longer one that begins with it, as in "ann", "anna", "annabel".
constexpr std::array<std::string_view, 434> kFemaleNames = {
    "ada", "adele", "adriana", "agnes", "aileen", "alena", "alessia", "alexa", "alexandra", "alice",
    "alicia", "alina", "alisa", "alma", "amanda", "amelia", "amelie", "amina", "amy", "anastasia",
    "andrea", "angela", "angelika", "angelina", "anja", "anke", "ann", "anna", "annabel",
    "annalena", "anne", "annegret", "anneliese", "annemarie", "annette", "annika", "antje",
    "antonia", "ariane", "arzu", "astrid", "aylin", "ayse", "barbara", "beate", "beatrice",
    "beatrix", "bella", "berit", "bernadette", "beth", "bettina", "bianca", "birgit", "birte",
    "brenda", "brigitte", "britta", "bruna", "camilla", "carina", "carla", "carmen", "carola",
    "carolin", "carolina", "caroline", "catherine", "cathrin", "catrin", "celina", "celine",
    "charlotte", "cheryl", "chiara", "chloe", "christa", "christel", "christiane", "christina",
    "christine", "cindy", "claire", "clara", "claudia", "constanze", "cora", "cordula", "corinna",
    "cornelia", "dagmar", "daniela", "danielle", "daria", "deborah", "denise", "diana", "diane",
    "dilara", "donna", "dora", "doreen", "dorothea", "dorothee", "dorothy", "ebru", "edeltraud",
    "edith", "elaine", "eleanor", "elena", "eleni", "eleonore", "elfriede", "elif", "elisa",
    "elisabeth", "elise", "elke", "ella", "ellen", "emilia", "emilie", "emily", "emma", "erika",
    "erna", "esra", "estelle", "esther", "eva", "evelyn", "fabienne", "fatima", "fatma",
    "felicitas", "femke", "fiona", "flora", "franziska", "frauke", "frida", "frieda", "friederike",
    "gabi", "gabriela", "gabriele", "gabriella", "gerda", "gerlinde", "gertrud", "gertrude", "gina",
    "gisela", "gloria", "grace", "greta", "grete", "gretel", "gudrun", "gulcan", "hanna", "hannah",
    "hannelore", "heather", "hedwig", "heide", "heidemarie", "heidi", "heike", "helen", "helena",
    "helene", "helga", "henriette", "henrike", "hermine", "hilde", "hildegard", "ilka", "ilona",
    "ilse", "imke", "ines", "inga", "inge", "ingeborg", "ingrid", "irene", "iris", "irma", "isabel",
    "isabell", "isabella", "isabelle", "jacqueline", "jana", "jane", "janet", "janice", "janin",
    "janina", "janine", "jasmin", "jasmine", "jeanette", "jennifer", "jenny", "jessica", "jil",
    "jill", "joan", "joanna", "johanna", "josefine", "josephine", "judith", "judy", "julia",
    "juliane", "julie", "juliette", "jutta", "kaethe", "karen", "karin", "karina", "karla",
    "karolin", "karoline", "katarina", "kate", "katharina", "kathleen", "kathrin", "katja",
    "katrin", "kerstin", "kira", "klara", "kristin", "kristina", "kristine", "lara", "larissa",
    "laura", "lea", "leah", "leila", "lena", "leonie", "leyla", "lia", "liane", "lilian", "lilli",
    "lilly", "lily", "lina", "linda", "line", "lisa", "lisbeth", "liv", "livia", "lola", "lore",
    "lotta", "lotte", "louisa", "louise", "lucia", "lucie", "lucy", "ludmilla", "luisa", "luise",
    "lydia", "madeleine", "magdalena", "maike", "maja", "malin", "mandy", "manuela", "mara",
    "marei", "mareike", "maren", "margaret", "margarete", "margit", "margot", "maria", "marianne",
    "marie", "marieke", "marielle", "marina", "marion", "marisa", "marita", "marlene", "marlies",
    "martha", "martina", "mary", "mathilde", "maya", "megan", "melanie", "melissa", "meltem",
    "merle", "meryem", "mia", "michaela", "michelle", "mila", "milena", "mina", "miriam", "mirja",
    "mirjam", "mona", "monica", "monika", "nadia", "nadine", "nadja", "nancy", "naomi", "natalia",
    "natalie", "natascha", "nathalie", "nele", "nicole", "nina", "nora", "norma", "oksana", "olga",
    "pamela", "patricia", "paula", "pauline", "peggy", "petra", "philippa", "pia", "rachel",
    "ramona", "rebecca", "rebekka", "regina", "regine", "renate", "rita", "romy", "rosa", "rosalie",
    "rose", "rosemarie", "rosi", "ruth", "sabine", "sabrina", "sandra", "sara", "sarah", "saskia",
    "selin", "selina", "sharon", "sibylle", "sieglinde", "sigrid", "silke", "silvia", "simone",
    "sina", "sofia", "sofie", "sonja", "sophia", "sophie", "stefanie", "steffi", "stella",
    "stephanie", "susan", "susanne", "svenja", "sybille", "sylvia", "tamara", "tanja", "tara",
    "tatjana", "teresa", "tessa", "thea", "theresa", "therese", "tina", "tracy", "trudi", "ulla",
    "ulrike", "ursula", "ute", "valentina", "valerie", "vanessa", "vera", "verena", "veronica",
    "veronika", "victoria", "viktoria", "viola", "vivian", "vivien", "waltraud", "wanda", "wendy",
    "wiebke", "wilhelmine", "yasemin", "yasmin", "yvonne", "zeynep", "zoe",
};

// A binary search in an unsorted table would miss names without any error, so a name in the wrong
// place stops the build instead. The order is that of the plain bytes, not of a dictionary in some
// language. Equal neighbours pass this check and do no harm. It does not notice a name that stands
// in both tables; such a name would be answered as male.
static_assert(std::is_sorted(kMaleNames.begin(), kMaleNames.end()));
// Checked on its own because each table is searched on its own. An entry such as "zoe" placed
// before "zeynep" would fail here.
static_assert(std::is_sorted(kFemaleNames.begin(), kFemaleNames.end()));

// A template because the two tables differ in size and so in type. Only a whole name counts, not a
// beginning: "chris" is not found although "christian" is listed. The name must already be in the
// form of the entries, since the comparison is by bytes. With 422 or 434 entries the search is
// done after about nine halvings.
template <size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::binary_search(names.begin(), names.end(), name);
}

}  // namespace

namespace FirstNameLexicon {

// Puts the name into table form once and uses that one key for both searches. None covers an empty
// name as well as an unknown one, so a caller cannot tell the two apart and needs its own wording
// for a person whose gender is not known. Blanks around the name are not removed, so they have to
// be gone before the call.
std::optional<SalutationGender> genderForFirstName(const QString& firstName) {
    // These steps must give exactly the form in which the tables are written; if one of them
    // changes, the entries have to change with it. JÜRGEN becomes "jurgen", which stands between
    // "julius" and "justin". UTF-8 is needed because the entries are narrow strings; a letter
    // outside ASCII that is left after folding simply finds no entry.
    const QByteArray key = TextHelpers::foldingDiacritics(TextHelpers::lowercased(firstName)).toUtf8();
    // The view does not own its characters. It points into the byte array above, which therefore
    // has to be a named variable that lives until the last search. The length is passed along, so
    // the characters are not scanned for an end.
    const std::string_view name(key.constData(), static_cast<size_t>(key.size()));
    // Neither table has an empty entry, so this only saves two searches that would find nothing.
    if (name.empty()) return std::nullopt;
    // The order of these two searches matters only for a name listed in both tables: the male
    // entry would win and the female one would have no effect.
    if (contains(kMaleNames, name)) return SalutationGender::male;
    if (contains(kFemaleNames, name)) return SalutationGender::female;
    return std::nullopt;
}

}  // namespace FirstNameLexicon
