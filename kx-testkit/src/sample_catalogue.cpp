// The match sprite catalogue: pose ids 3 to 665 and the file stems they name
// under "data\spr\", as consecutive runs.
#include "sample_catalogue.hpp"

namespace kx::testkit::sample {

namespace {

// Position in a run decides the pose id, so the order of the names is data. These three take ids 3
// to 5, and ids 6 to 8 have no entry.
constexpr std::string_view kRun0[] = {
    "clouds",
    "cloudm",
    "cloudl",
};
// Eight stems for ids 9 to 16. Id 17 is left out, which is why the next names form a run of their
// own.
constexpr std::string_view kRun1[] = {
    "tvtop", "tvbottom", "tvleft", "tvright", "tvhigh", "wdie", "wdieu", "wdied",
};
// The longest run: 423 stems for ids 18 to 440. Inserting or removing one shifts the id of every
// stem after it in the run. Many names come in threes, a plain stem and then the same stem with u
// and d, but single names stand in between, so an id cannot be split into pose and variant by
// dividing by three. Repeats hold their places: wflydn serves ids 28, 46 and 47, and wsurlk2
// serves 277 to 279. Dropping them as duplicates would misnumber the rest.
constexpr std::string_view kRun2[] = {
    "wfly1",    "wfly2",    "wfly3",    "wbungee",  "wbatrope", "wroll",    "wjump",    "wjumpu",   "wjumpd",
    "wflyup",   "wflydn",   "wflylnk",  "wbackflp", "wland1",   "wland1u",  "wland1d",  "wland2",   "wland2u",
    "wland2d",  "wwalk",    "wwalku",   "wwalkd",   "wbrth1",   "wbrth1u",  "wbrth1d",  "wbrth2",   "wbrth2u",
    "wbrth2d",  "wflydn",   "wflydn",   "wblink1",  "wblink1u", "wblink1d", "wblink2",  "wblink2u", "wblink2d",
    "wglnce1",  "wglnce1u", "wglnce1d", "wglnce2",  "wglnce2u", "wglnce2d", "wbghead",  "wbgheadu", "wbgheadd",
    "wfist",    "wfistu",   "wfistd",   "wpeek",    "wpeeku",   "wpeekd",   "wulook",   "wulooku",  "wulookd",
    "wolook",   "wolooku",  "wolookd",  "wscrtch",  "wscrtchu", "wscrtchd", "waccuse",  "waccuseu", "waccused",
    "wmunch",   "wmunchu",  "wmunchd",  "wtache",   "wtacheu",  "wtached",  "wlazy",    "wlazyu",   "wlazyd",
    "wscarey",  "wscareyu", "wscareyd", "wwinner",  "whatlnk",  "whatlnku", "whatlnkd", "whatbak",  "whatbaku",
    "whatbakd", "wnukelk",  "wnukelku", "wnukelkd", "wnukebk",  "wnukebku", "wnukebkd", "wblowlk",  "wblowlku",
    "wblowlkd", "wblowbk",  "wblowbku", "wblowbkd", "wblowa",   "wblowau",  "wblowad",  "wbloww",   "wblowwu",
    "wblowwd",  "wparalnk", "wparacht", "wparbak",  "wparbaku", "wparbakd", "wkamlnk",  "wkamlnku", "wkamlnkd",
    "wkamjmp",  "wkami1",   "wkami2",   "wkami3",   "wkami4",   "wkami5",   "wkambmr",  "wkambmru", "wkambmrd",
    "wthrow",   "wthrowu",  "wthrowd",  "wthrbak",  "wthrbaku", "wthrbakd", "wthrgrn",  "wthrgrnu", "wthrgrnd",
    "wdrllnk",  "wdrllnku", "wdrllnkd", "wdrill",   "wdrlbak",  "wdrlbaku", "wdrlbakd", "wbsblnk",  "wbsblnku",
    "wbsblnkd", "wbsbaim",  "wbsbaimu", "wbsbaimd", "wbsbswn",  "wbsbswnu", "wbsbswnd", "wbsbbk2",  "wbsbbk2u",
    "wbsbbk2d", "wbsbbak",  "wbsbbaku", "wbsbbakd", "wgrnlnk",  "wgrnlnku", "wgrnlnkd", "wgrnbak",  "wgrnbaku",
    "wgrnbakd", "wthrcls",  "wthrclsu", "wthrclsd", "wclslnk",  "wclslnku", "wclslnkd", "wclsbak",  "wclsbaku",
    "wclsbakd", "wthrhcl",  "wthrhclu", "wthrhcld", "whcllnk",  "whcllnku", "whcllnkd", "whclbak",  "whclbaku",
    "whclbakd", "wthrban",  "wthrbanu", "wthrband", "wbanlnk",  "wbanlnku", "wbanlnkd", "wbanbak",  "wbanbaku",
    "wbanbakd", "wthrpbm",  "wthrpbmu", "wthrpbmd", "wpbmlnk",  "wpbmlnku", "wpbmlnkd", "wpbmbak",  "wpbmbaku",
    "wpbmbakd", "wthrhgr",  "wthrhgru", "wthrhgrd", "whgrlnk",  "whgrlnku", "whgrlnkd", "whgrbak",  "whgrbaku",
    "whgrbakd", "wdynlnk",  "wdynlnku", "wdynlnkd", "wdynbak",  "wdynbaku", "wdynbakd", "wvaslnk",  "wvaslnku",
    "wvaslnkd", "wvasbak",  "wvasbaku", "wvasbakd", "wminlnk",  "wminlnku", "wminlnkd", "wminbak",  "wminbaku",
    "wminbakd", "wcowlnk",  "wcowlnku", "wcowlnkd", "wcowbak",  "wcowbaku", "wcowbakd", "wshplnk",  "wshplnku",
    "wshplnkd", "wshpbak",  "wshpbaku", "wshpbakd", "wclnlnk",  "wclnlnku", "wclnlnkd", "wclnbak",  "wclnbaku",
    "wclnbakd", "wwmnlnk",  "wwmnlnku", "wwmnlnkd", "wwmnbak",  "wwmnbaku", "wwmnbakd", "wwmn2lk",  "wwmn2lku",
    "wwmn2lkd", "wwmn2bk",  "wwmn2bku", "wwmn2bkd", "wprdlnk",  "wprdlnku", "wprdlnkd", "wsurlnk",  "wsurlnku",
    "wsurlnkd", "wsurndr",  "wsurndru", "wsurndrd", "wsurbak",  "wsurbaku", "wsurbakd", "wsurlk2",  "wsurlk2",
    "wsurlk2",  "wiced1",   "wiced2",   "wskplnk",  "wskplnku", "wskplnkd", "wskipgo",  "wskipgou", "wskipgod",
    "wskpbak",  "wskpbaku", "wskpbakd", "wprod",    "wprodu",   "wprodd",   "wprdbk2",  "wprdbk2u", "wprdbk2d",
    "wprdbak",  "wprdbaku", "wprdbakd", "wairlnk",  "wairlnku", "wairlnkd", "wairtlk",  "wairtlku", "wairtlkd",
    "wairbak",  "wairbaku", "wairbakd", "wtellnk",  "wtellnku", "wtellnkd", "wteltlk",  "wteltlku", "wteltlkd",
    "wtelbak",  "wtelbaku", "wtelbakd", "wteldsv",  "wteldsvu", "wteldsvd", "wbndlnk",  "wbndlnku", "wbndlnkd",
    "wfirbl1",  "wfirbl1u", "wfirbl1d", "wfirbl2",  "wfirbl2u", "wfirbl2d", "wfirair",  "wjapbak",  "wjapbaku",
    "wjapbakd", "wpnclnk",  "wpnclnku", "wpnclnkd", "wpncup",   "wpnctop",  "wpncbak",  "wpncbaku", "wpncbakd",
    "wbndbak",  "wbndbaku", "wbndbakd", "wbazlnk",  "wbazlnku", "wbazlnkd", "wbaz",     "wbazu",    "wbazd",
    "wbazbak",  "wbazbaku", "wbazbakd", "wbz2lnk",  "wbz2lnku", "wbz2lnkd", "wbaz2",    "wbaz2u",   "wbaz2d",
    "wbz2bak",  "wbz2baku", "wbz2bakd", "wbatlnk",  "wbatlnku", "wbatlnkd", "wbataim",  "wbataimu", "wbataimd",
    "wbatfrd",  "wbatfrdu", "wbatfrdd", "wbatbk2",  "wbatbk2u", "wbatbk2d", "wbatbak",  "wbatbaku", "wbatbakd",
    "wuzilnk",  "wuzilnku", "wuzilnkd", "wuzi",     "wuziu",    "wuzid",    "wuzif",    "wuzifu",   "wuzifd",
    "wuzibak",  "wuzibaku", "wuzibakd", "wshglnk",  "wshglnku", "wshglnkd", "wshotg",   "wshotgu",  "wshotgd",
    "wshotp",   "wshotpu",  "wshotpd",  "wshotf",   "wshotfu",  "wshotfd",  "wshgbak",  "wshgbaku", "wshgbakd",
    "whgnlnk",  "whgnlnku", "whgnlnkd", "whandg",   "whandgu",  "whandgd",  "whandf",   "whandfu",  "whandfd",
    "whgnbak",  "whgnbaku", "whgnbakd", "wmgnlnk",  "wmgnlnku", "wmgnlnkd", "wmini",    "wminiu",   "wminid",
    "wminif",   "wminifu",  "wminifd",  "wmgnbak",  "wmgnbaku", "wmgnbakd", "wslide",   "wslideu",  "wslided",
    "wsldlk1",  "wsldlk1u", "wsldlk1d", "wsldlk2",  "wsldlk2u", "wsldlk2d", "wtwang",   "wtwangu",  "wtwangd",
};
// Twenty-two stems for ids 446 to 467, after a gap from 441 to 445. The numbers in the names are
// not in rising order: wcrate1 is id 446 and wcrate0 is id 448, so sorting the list would change
// what the ids mean.
constexpr std::string_view kRun3[] = {
    "wcrate1",  "wcrate2",  "wcrate0",  "mcrate1",  "mcrate2",  "mcrate0",  "oildrum1", "oildrum2",
    "oildrum3", "oildrum4", "cowwalk",  "cowjump",  "sally",    "woman",    "sheepwlk", "clonewlk",
    "pigeonr0", "pigeonr1", "pigeonr2", "pigeonr3", "spsheep1", "spsheep2",
};
// Forty-four stems for ids 469 to 512, with only id 468 missing before them. The widest gap of the
// catalogue follows, from 513 to 574.
constexpr std::string_view kRun4[] = {
    "mineon",   "mineoff",  "missile",  "bullet",   "donkey",   "ropecuff", "ropetip",  "hmissil1", "hmissil2",
    "airmisl",  "hairmsl",  "letter1",  "letter2",  "grenade",  "hgrenade", "bible",    "tamborin", "mortar",
    "cluster",  "clustlet", "hcluster", "hclustlt", "banana",   "sbanana",  "petrolbm", "dynamite", "vase",
    "vasebit1", "vasebit2", "vasebit3", "airjetb",  "airjetg",  "airjeto",  "postbox",  "fireball", "firehit",
    "kamismk",  "basehit",  "mbbomb",   "shptruck", "sheepfal", "cpttruck", "carpet1",  "carpet2",
};
// Eighty-four stems for ids 575 to 658. The coloured sets keep one letter order, r, b, g, y, p, c,
// so within a set the id is the first one plus the position of the letter: crshairr is 604 and
// crshairy, three further on, is 607. A name put in the middle of a set would break that pattern.
constexpr std::string_view kRun5[] = {
    "crossr1",  "crossb1",  "crossg1",  "crossy1",  "crossp1",  "crossc1",  "crossr2",  "crossb2",  "crossg2",
    "crossy2",  "crossp2",  "crossc2",  "crossr3",  "crossb3",  "crossg3",  "crossy3",  "crossp3",  "crossc3",
    "flame1",   "flame2",   "debris",   "petrol1",  "petrol2",  "petrol3",  "petrol4",  "petrol5",  "petrol6",
    "replay",   "blob",     "crshairr", "crshairb", "crshairg", "crshairy", "crshairp", "crshairc", "arrowdnr",
    "arrowdnb", "arrowdng", "arrowdny", "arrowdnp", "arrowdnc", "cursorr",  "cursorb",  "cursorg",  "cursory",
    "cursorp",  "cursorc",  "markerr",  "markerb",  "markerg",  "markery",  "markerp",  "markerc",  "exhaust",
    "hexhaust", "wexhaust", "qexhaust", "feather",  "mexhaust", "tcloud",   "smklt25",  "smklt50",  "smklt75",
    "smklt100", "smkdrk20", "smkdrk30", "smkdrk40", "smkdrk50", "smkdrk75", "smkdk100", "smkred25", "smkred50",
    "smkred75", "smkrd100", "smkgrn25", "smkgrn50", "smkgrn75", "smkgr100", "circle25", "circle50", "circle75",
    "circl100", "uzihit",   "uzicase",
};
// Five stems for ids 661 to 665, the end of the catalogue. kelbohit1 and kelbohit2 have nine
// characters where the stems of the other runs have at most eight, so a fixed field of eight would
// cut them short.
constexpr std::string_view kRun6[] = {
    "shothit", "shotcase", "kelbohit1", "kelbohit2", "skdsmoke",
};

}  // namespace

// Returns the same vector on each call, 589 entries in ascending order of id. Because of the gaps
// an id is not an index: id 18 sits at index 11 and id 446 at index 434. Look an entry up by its
// id, and expect a search by stem to find several entries for the repeated names.
const std::vector<PoseStem>& pose_catalogue() {
    // Built on the first call by a lambda that is invoked on the spot. The language runs the
    // initialiser of a local static once, even when several threads arrive together, and the
    // vector is const from then on, so readers need no lock.
    static const std::vector<PoseStem> catalogue = [] {
        std::vector<PoseStem> out;
        // The span takes its length from the array, so a stem appended to a run needs no count
        // changed here. It must still end below the first id of the next run, since overlaps are
        // not checked.
        auto run = [&](std::uint32_t first, std::span<const std::string_view> stems) {
            // The id is the run's first id plus the position: stem 10 of the run that starts at 18
            // gets id 28. The cast keeps the sum at 32 bits inside the braces, where a narrowing
            // conversion would not compile.
            for (std::size_t i = 0; i < stems.size(); ++i)
                out.push_back({first + static_cast<std::uint32_t>(i), stems[i]});
        };
        // The calls go from the lowest first id to the highest, and that alone puts the result in
        // order, as nothing sorts it afterwards. Each number must agree with the gap before its
        // run: the first run ends at 5, and the second starts at 9.
        run(3, kRun0);
        run(9, kRun1);
        run(18, kRun2);
        run(446, kRun3);
        run(469, kRun4);
        run(575, kRun5);
        run(661, kRun6);
        return out;
    }();
    return catalogue;
}

}  // namespace kx::testkit::sample
