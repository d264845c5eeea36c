/*
 * Holds the script texts that are run against Safari and assembles the two largest from parts. The
 * open and enforce texts share the prelude, because both must compute tab signatures in the same
 * way: what the open text replies has the form that the enforce text takes in argv[4] to recognise
 * a page's tab again. The remaining texts are complete as they stand. Five texts are also gathered
 * in a table by name, and the runner looks up each request's name in a script object called
 * workerFunctions.
 */
#include "TarnhollowEngine/Browsers/BrowserScripts.h"

namespace tarnhollow::engine::BrowserScripts {

namespace {

// Shared by the two assembled texts. originOf(u): the lowercased scheme and
// authority of an address, or the text before its first "?" or "#". sig(urls,
// i): a tab's position named by the sites of the tabs around it, "count:i:hash"
// (djb2 with XOR over the other tabs' origins, 1 after each).
const char* const prelude = R"JXA(  function originOf(u) {
    var s = (u === undefined || u === null) ? "" : String(u);
    var m = /^([A-Za-z][A-Za-z0-9+.\-]*:\/\/[^\/?#]*)/.exec(s);
    if (m) return m[1].toLowerCase();
    var cut = s.search(/[?#]/);
    return cut < 0 ? s : s.slice(0, cut);
  }
  function sig(urls, i) {
    var h = 5381;
    for (var j = 0; j < urls.length; j++) {
      if (j === i) continue;
      var o = originOf(urls[j]);
      for (var k = 0; k < o.length; k++) h = (Math.imul(h, 33) ^ o.charCodeAt(k)) >>> 0;
      h = (Math.imul(h, 33) ^ 1) >>> 0;
    }
    return urls.length + ":" + i + ":" + h;
  }
)JXA";

// The new window is found by comparing window ids before and after. Up to 40 polls, 0.05 seconds
// apart, wait for it; two new ids are an error, since nothing tells which is ours, and a second
// look after 0.1 seconds catches a late one. For the signatures, the requested addresses replace
// what the tabs report, as pages may still be loading. With 3 pages in 3 tabs and the first at 0,
// the positions are 0, 3-3+1=1 and 3-3+2=2. If signatures can't be computed the reply carries
// none, but still names the window.
const char* const openBody = R"JXA(  var app = Application(Number(argv[0]));
  var pages = JSON.parse(argv[1] || "[]");
  var activate = argv[2] !== "0";
  var before = app.windows.id().map(String);
  function fresh() {
    return app.windows.id().map(String).filter(function (id) { return before.indexOf(id) < 0; });
  }
  app.Document().make();
  var id = null;
  for (var attempt = 0; attempt < 40; attempt++) {
    var found = fresh();
    if (found.length > 1) throw new Error("more than one new window appeared");
    if (found.length === 1) { id = found[0]; break; }
    delay(0.05);
  }
  if (id === null) throw new Error("the new window didn't appear");
  delay(0.1);
  var still = fresh();
  if (still.length !== 1 || still[0] !== id) throw new Error("more than one new window appeared");
  var w = app.windows.byId(Number(id));
  if (pages.length === 0) {
    if (activate) app.activate();
    return id + "||";
  }
  var first = w.currentTab.index() - 1;
  w.currentTab.url = pages[0];
  for (var i = 1; i < pages.length; i++) w.tabs.push(app.Tab({ url: pages[i] }));
  if (pages.length > 1) w.currentTab = w.tabs[first];
  if (activate) app.activate();
  var sigs = [];
  try {
    var urls = w.tabs.url();
    var positions = pages.map(function (page, n) { return n === 0 ? first : urls.length - pages.length + n; });
    positions.forEach(function (k, n) { urls[k] = pages[n]; });
    sigs = positions.map(function (k) { return sig(urls, k); });
  } catch (e) {
    sigs = [];
  }
  return id + "|" + sigs.join(",") + "|" + pages[0];
}
)JXA";

// A pass finds the wanted window (argv[1], or the first kept one when there are no pages), settles
// the other windows, then gives pages their tabs. A page keeps its last position if that tab still
// matches, else takes the first free match; taken stops two pages sharing a tab. An unmatched page
// whose entry has landing keeps its position while the tab count is unchanged. Otherwise its tab
// is sent to the fallback only if the old signature still fits and a second read agrees; a
// differing second read defers the reset. The front tab then decides between OK, RESET and BACK.
const char* const enforceBody = R"JXA(  function list(text) {
    if (text === undefined || text === null || text === "") return [];
    try {
      var value = JSON.parse(text);
      return Array.isArray(value) ? value : [];
    } catch (e) {
      return [];
    }
  }
  function texts(text) { return list(text).map(String); }
  function same(a, b) {
    return a !== undefined && a !== null && b !== undefined && b !== null && String(a) === String(b);
  }
  function noWww(host) { return host.indexOf("www.") === 0 ? host.slice(4) : host; }
  function rootSite(prefix) {
    var m = /^https?:\/\/([^\/?#]+)\/$/i.exec(prefix);
    return m ? noWww(m[1].toLowerCase()) : null;
  }
  function siteOf(url) {
    var m = /^https?:\/\/([^\/?#]+)/i.exec(url);
    return m ? noWww(m[1].toLowerCase()) : null;
  }
  function enc(u) { return encodeURIComponent(u === undefined || u === null ? "" : String(u)); }
  function text(u) { return u === undefined || u === null ? "" : String(u); }

  var app = Application(Number(argv[0]));
  var windowArg = argv[1] === undefined || argv[1] === null ? "" : String(argv[1]);
  var pages = list(argv[2]);
  var allowNew = argv[3] === "1";
  var lastSigs = texts(argv[4]);
  var lastFront = parseInt(argv[5], 10);
  if (isNaN(lastFront)) lastFront = 0;
  var kept = texts(argv[6]);
  var known = texts(argv[7]);
  var adoptNew = argv[8] === "1" && known.length > 0;
  var resting = texts(argv[9]);
  var select = parseInt(argv[10], 10);
  if (isNaN(select)) select = -1;

  var allowed = pages.map(function (page) {
    var out = [];
    ["prefix", "landed", "followed"].forEach(function (key) {
      var value = page[key];
      if (typeof value === "string" && value.length > 0) {
        var low = value.toLowerCase();
        out.push({ prefix: low, site: rootSite(low) });
      }
    });
    return out;
  });
  function onPage(url, i) {
    if (typeof url !== "string") return false;
    var low = url.toLowerCase();
    var site = siteOf(url);
    for (var n = 0; n < allowed[i].length; n++) {
      if (low.indexOf(allowed[i][n].prefix) === 0) return true;
      if (site !== null && allowed[i][n].site !== null && allowed[i][n].site === site) return true;
    }
    return false;
  }
  function blanks() { return pages.map(function () { return ""; }); }

  var rawIds = app.windows.id();
  var all = rawIds.map(String);
  var frontWindow = all.length > 0 ? all[0] : "";
  var adopted = [];
  if (adoptNew) {
    all.forEach(function (id) {
      if (known.indexOf(id) < 0 && !same(id, windowArg) && kept.indexOf(id) < 0) {
        kept.push(id);
        adopted.push(id);
      }
    });
  }

  var wanted = null;
  for (var n = 0; n < all.length && wanted === null; n++) {
    if (pages.length === 0 ? kept.indexOf(all[n]) >= 0 : same(all[n], windowArg)) wanted = all[n];
  }

  var minimized = [];
  var others = [];
  all.forEach(function (id, n) {
    if (id === wanted) return;
    try {
      var other = app.windows.byId(rawIds[n]);
      if (kept.indexOf(id) >= 0) {
        if (other.miniaturized()) other.miniaturized = false;
        return;
      }
      if (other.miniaturized()) {
        others.push(id);
        return;
      }
      var count = 0;
      try { count = other.tabs.length; } catch (e) { count = 0; }
      if (!(count > 0)) return;
      others.push(id);
      if (resting.indexOf(id) >= 0) return;
      other.miniaturized = true;
      minimized.push(id);
    } catch (e) {
      // this window stays as it is until the next pass
    }
  });

  function reply(status, win, tabCount, sigs, frame, front, pageURLs, sentBack, resetPages, url) {
    return [status, win, String(tabCount), minimized.join(","), others.join(","), sigs.join(","), frame,
            String(front), pageURLs.map(enc).join(","), sentBack.map(enc).join(","), adopted.join(","),
            frontWindow, all.join(","), resetPages.join(","), url].join("|");
  }

  if (wanted === null) {
    return reply(allowNew ? "OPEN" : "MISSING", windowArg === "" ? "none" : windowArg, 0, blanks(), "", -1,
                 blanks(), [], [], "");
  }

  var win = app.windows.byId(rawIds[all.indexOf(wanted)]);
  try { if (win.miniaturized()) win.miniaturized = false; } catch (e) {}
  var frame = "";
  try {
    var b = win.bounds();
    frame = [b.x, b.y, b.width, b.height].join(",");
  } catch (e) {
    frame = "";
  }
  if (pages.length === 0) return reply("OK", wanted, 0, [], frame, -1, [], [], [], "");

  var urls = win.tabs.url();
  var frontTab = win.currentTab.index() - 1;

  function lastAt(i) {
    if (!lastSigs[i]) return null;
    var parts = lastSigs[i].split(":");
    if (parts.length !== 3) return null;
    var k = parseInt(parts[1], 10);
    return isNaN(k) ? null : k;
  }
  var holds = pages.map(function () { return -1; });
  var taken = {};
  pages.forEach(function (page, i) {
    var k = lastAt(i);
    if (k !== null && k >= 0 && k < urls.length && !taken[k] && onPage(urls[k], i)) {
      holds[i] = k;
      taken[k] = true;
    }
  });
  pages.forEach(function (page, i) {
    if (holds[i] >= 0) return;
    for (var k = 0; k < urls.length; k++) {
      if (!taken[k] && onPage(urls[k], i)) {
        holds[i] = k;
        taken[k] = true;
        return;
      }
    }
  });

  var deferred = false;
  var keepSig = {};
  var resetPages = [];
  var sentBack = [];
  var frontReset = null;
  pages.forEach(function (page, i) {
    if (holds[i] >= 0 || !lastSigs[i]) return;
    var k = lastAt(i);
    if (k === null || k < 0 || k >= urls.length || taken[k]) return;
    var lastCount = parseInt(lastSigs[i].split(":")[0], 10);
    if (page.landing !== undefined && lastCount === urls.length) {
      holds[i] = k;
      taken[k] = true;
      return;
    }
    if (sig(urls, k) !== lastSigs[i]) return;
    var again = win.tabs.url();
    if (again.length !== urls.length || sig(again, k) !== lastSigs[i] || onPage(again[k], i)) {
      keepSig[i] = true;
      deferred = true;
      return;
    }
    var former = text(again[k]) === "" ? "(empty tab)" : text(again[k]);
    win.tabs[k].url = page.fallback;
    resetPages.push(i);
    if (k === frontTab) frontReset = former; else sentBack.push(former);
    urls[k] = page.fallback;
    holds[i] = k;
    taken[k] = true;
  });

  var sigs = pages.map(function (page, i) {
    if (holds[i] >= 0) return sig(urls, holds[i]);
    return keepSig[i] ? lastSigs[i] : "";
  });
  if (select >= 0 && select < pages.length && holds[select] >= 0 && holds[select] !== frontTab) {
    win.currentTab = win.tabs[holds[select]];
    frontTab = holds[select];
  }
  var pageURLs = pages.map(function (page, i) { return holds[i] >= 0 ? text(urls[holds[i]]) : ""; });
  var frontURL = text(urls[frontTab]);

  var frontPage = holds.indexOf(frontTab);
  if (frontPage < 0) {
    for (var p = 0; p < pages.length; p++) {
      if (onPage(urls[frontTab], p)) { frontPage = p; break; }
    }
  }
  if (frontPage >= 0) {
    return reply(frontReset !== null ? "RESET" : "OK", wanted, urls.length, sigs, frame, frontPage, pageURLs,
                 sentBack, resetPages, frontReset !== null ? frontReset : frontURL);
  }
  var back = -1;
  if (lastFront >= 0 && lastFront < pages.length && holds[lastFront] >= 0) {
    back = lastFront;
  } else {
    for (var q = 0; q < pages.length; q++) {
      if (holds[q] >= 0) { back = q; break; }
    }
  }
  if (back >= 0) {
    win.currentTab = win.tabs[holds[back]];
    return reply("BACK", wanted, urls.length, sigs, frame, back, pageURLs, sentBack, resetPages, frontURL);
  }
  if (deferred) return reply("OK", wanted, urls.length, sigs, frame, lastFront, pageURLs, sentBack, resetPages, frontURL);
  return reply(allowNew ? "OPEN" : "MISSING", wanted, urls.length, blanks(), frame, -1, blanks(), sentBack,
               resetPages, "");
}
)JXA";

}  // namespace

// The three pieces must stay in this order: the opening line starts run, the prelude's helpers
// become functions nested in it, and the body ends with run's closing brace.
const std::string& safariOpen() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; the language makes this initialization thread-safe.
    static const std::string text = std::string("function run(argv) {\n") + prelude + openBody;
    return text;
}

// In this text's pass over the other windows, kept ones are un-minimized, already minimized ones
// and resting ones are only listed, ones without tabs are skipped, and the rest are minimized. An
// error in one window leaves it for the next pass. Unknown windows are adopted as kept only when
// argv[8] is "1" and argv[7] names at least one known window; with an empty list every open window
// would look new.
const std::string& safariEnforce() {
    // An example of the signature check: "3:1:h" stands for position 1 of 3 tabs. If tab 1 has
    // moved to another site while tabs 0 and 2 kept their origins, the signature is still the
    // same, because a tab's own address isn't hashed. That is how a tab that left its page is
    // recognised.
    static const std::string text = std::string("function run(argv) {\n") + prelude + enforceBody;
    return text;
}

// Reads a window's addresses in one call and shows a missing one as "(empty tab)". Errors aren't
// caught, so a window that closes between the id list and its tab read ends the whole listing.
const char* const safariSnapshot = R"JXA(function run(argv) {
  var app = Application(Number(argv[0]));
  return app.windows.id().map(function (id) {
    var urls = app.windows.byId(id).tabs.url();
    var lines = urls.map(function (u) { return "    " + (u ? String(u) : "(empty tab)"); });
    return "  window " + id + "\n" + lines.join("\n");
  }).join("\n");
}
)JXA";

// Ids and minimized states come from two separate reads and are joined by position. Different
// lengths mean that a window opened or closed in between, so the text throws instead of pairing a
// state with the wrong window.
const char* const safariBaseline = R"JXA(function run(argv) {
  var app = Application(Number(argv[0]));
  var leave = argv[1] === undefined || argv[1] === null ? "" : String(argv[1]);
  var ids = app.windows.id();
  var minimized = app.windows.miniaturized();
  if (ids.length !== minimized.length) throw new Error("windows changed while reading");
  var windows = [];
  for (var i = 0; i < ids.length; i++) {
    if (String(ids[i]) === leave) continue;
    windows.push({ id: String(ids[i]), minimized: minimized[i] === true });
  }
  return JSON.stringify({ windows: windows });
}
)JXA";

// Each window has its own try, so one failure doesn't keep the others minimized; the error is
// thrown only after the last window, when some may already be restored. Only minimized windows are
// changed, so a repeated run leaves restored ones alone. With "12,15" in argv[1] and windows 12,
// 15 and 20, only 20 is looked at.
const char* const safariRestore = R"JXA(function run(argv) {
  var app = Application(Number(argv[0]));
  var keep = (argv[1] === undefined || argv[1] === null ? "" : String(argv[1]))
    .split(",").filter(function (id) { return id.length > 0; });
  var restored = 0;
  var failed = 0;
  app.windows.id().forEach(function (id) {
    if (keep.indexOf(String(id)) >= 0) return;
    try {
      var w = app.windows.byId(id);
      if (w.miniaturized()) {
        w.miniaturized = false;
        restored++;
      }
    } catch (e) {
      failed++;
    }
  });
  if (failed > 0) throw new Error("couldn't restore " + failed + " window(s)");
  return String(restored);
}
)JXA";

// Number turns the text argument back into the numeric id that byId looks up. Nothing is caught,
// so a failed close is a script error and never "ok".
const char* const safariCloseWindow = R"JXA(function run(argv) {
  var app = Application(Number(argv[0]));
  app.windows.byId(Number(argv[1])).close();
  return "ok";
}
)JXA";

// Number matters in all these texts: Application takes a number as a process id, but a text as an
// application's name or path.
const char* const safariActivate = R"JXA(function run(argv) {
  Application(Number(argv[0])).activate();
  return "ok";
}
)JXA";

// The first id belongs to the front window. The address is appended unencoded and may itself
// contain "|", so a reader must split at the first bar only.
const char* const safariFrontPage = R"JXA(function run(argv) {
  var app = Application(Number(argv[0]));
  var ids = app.windows.id();
  if (ids.length === 0) throw new Error("Safari has no open window. Open the page first.");
  var url = app.windows.byId(ids[0]).currentTab.url();
  if (url === undefined || url === null || url === "") throw new Error("The front Safari tab has no page loaded.");
  return String(ids[0]) + "|" + url;
}
)JXA";

// A window whose tabs can't be read, or that has none, is left out without failing the listing.
// Titles and addresses are separate reads paired by position, and a missing one becomes an empty
// text. current counts from 1, so the second of two tabs gives 2; it falls back to 1 when the
// current tab can't be read.
const char* const safariCatalog = R"JXA(function run(argv) {
  var app = Application(Number(argv[0]));
  var out = [];
  app.windows.id().forEach(function (id) {
    var w = app.windows.byId(id);
    var titles, urls;
    try {
      titles = w.tabs.name();
      urls = w.tabs.url();
    } catch (e) {
      return;
    }
    if (!urls || urls.length === 0) return;
    var current = 1;
    try { current = w.currentTab.index(); } catch (e) { current = 1; }
    out.push({
      id: String(id),
      minimized: w.miniaturized() === true,
      current: current,
      tabs: urls.map(function (u, k) {
        var title = titles[k];
        return { title: title === undefined || title === null ? "" : String(title),
                 url: u === undefined || u === null ? "" : String(u) };
      })
    });
  });
  return JSON.stringify(out);
}
)JXA";

// The keys are what a request must carry in "f"; the runner compares them exactly, so renaming one
// here means renaming it at the sender too.
const std::map<std::string, std::string>& workerFunctions() {
    // Calling safariEnforce() and safariOpen() assembles those texts here if nothing has asked for
    // them yet.
    static const std::map<std::string, std::string> table{
        {"safariBaseline", safariBaseline}, {"safariEnforce", safariEnforce()}, {"safariOpen", safariOpen()},
        {"safariRestore", safariRestore},   {"safariSnapshot", safariSnapshot},
    };
    return table;
}

// availableData waits for input and returns empty data only at its end, which ends the loop. A
// chunk may hold part of a line or several lines, so the buffer keeps what follows the last line
// break: one and a half requests give one answer now and the other once the rest arrives. An error
// is caught per request and answered with ok false, so the worker goes on. The hasOwnProperty test
// keeps inherited names such as toString from being called. JSON.stringify escapes line breaks, so
// an answer is always one line.
const char* const workerRunner = R"JXA(function run() {
  var input = $.NSFileHandle.fileHandleWithStandardInput;
  var output = $.NSFileHandle.fileHandleWithStandardOutput;
  var buffer = "";
  for (;;) {
    var data = input.availableData;
    if (data.length === 0) return "";
    buffer += ObjC.unwrap($.NSString.alloc.initWithDataEncoding(data, $.NSUTF8StringEncoding));
    var end;
    while ((end = buffer.indexOf("\n")) >= 0) {
      var line = buffer.slice(0, end);
      buffer = buffer.slice(end + 1);
      var answer;
      try {
        var request = JSON.parse(line);
        var name = String(request.f);
        if (!Object.prototype.hasOwnProperty.call(workerFunctions, name)) throw new Error("no function " + name);
        var result = workerFunctions[name]((request.a || []).map(String));
        answer = { ok: true, out: result === undefined || result === null ? "" : String(result) };
      } catch (e) {
        var message = String(e);
        if (e && e.errorNumber !== undefined) message += " (" + e.errorNumber + ")";
        answer = { ok: false, err: message };
      }
      output.writeData($(JSON.stringify(answer) + "\n").dataUsingEncoding($.NSUTF8StringEncoding));
    }
  }
})JXA";

}  // namespace tarnhollow::engine::BrowserScripts
