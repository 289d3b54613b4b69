// Live data page: reads values.qrl every two seconds, updates the page's value cells in place
// (a cell whose id is a variable's name) and draws the last ten minutes of the variables named
// by the trend box (data-names) with uPlot. Without JavaScript the page reloads itself instead.
(function () {
  "use strict";
  var PERIOD_MS = 2000;
  var KEEP_SECONDS = 600;
  var COLOURS = ["#c0392b", "#7f8c8d", "#1f6fb5", "#16a085", "#8e44ad", "#d68910"];

  var box = document.getElementById("trend");
  var cells = Array.prototype.filter.call(document.querySelectorAll("td[id]"), function (c) {
    return c.id.length > 0;
  });
  var trendNames = box ? box.getAttribute("data-names").split(",") : [];
  var labels = box ? (box.getAttribute("data-labels") || "").split(",") : [];
  var asked = trendNames.slice();
  cells.forEach(function (c) { if (asked.indexOf(c.id) < 0) asked.push(c.id); });
  var series = [[]].concat(trendNames.map(function () { return []; }));
  var plot = null;

  // Number cells keep the decimals the page was written with (one for a cell shown as "-").
  var digits = {};
  cells.forEach(function (c) {
    var m = /\.(\d+)/.exec(c.textContent);
    digits[c.id] = m ? m[1].length : 1;
  });

  function show(v) {
    var cell = document.getElementById(v.name);
    if (!cell || v.exists === false) return;
    if (v.type === 3) {
      cell.textContent = v.text;  // text, never markup
    } else if (cell.classList.contains("num")) {
      cell.textContent = v.valid && v.value !== null
          ? v.value.toFixed(digits[v.name]) : "-";
    }
  }

  function draw() {
    if (!box || !window.uPlot) return;
    if (!plot) {
      var lines = [{}].concat(trendNames.map(function (n, i) {
        return { label: labels[i] || n, stroke: COLOURS[i % COLOURS.length], width: 2 };
      }));
      plot = new window.uPlot({ width: box.clientWidth || 760, height: 260, series: lines,
                                scales: { x: { time: true } } }, series, box);
      window.addEventListener("resize", function () {
        plot.setSize({ width: box.clientWidth || 760, height: 260 });
      });
    } else {
      plot.setData(series);
    }
    box.setAttribute("data-points", series[0].length);
  }

  function add(answer) {
    var byName = {};
    answer.values.forEach(function (v) { byName[v.name] = v; show(v); });
    series[0].push(answer.time);
    trendNames.forEach(function (n, i) {
      var v = byName[n];
      series[i + 1].push(v && v.valid && typeof v.value === "number" ? v.value : null);
    });
    while (series[0].length > 1 && series[0][0] < answer.time - KEEP_SECONDS) {
      series.forEach(function (s) { s.shift(); });
    }
    draw();
  }

  function poll() {
    var url = "values.qrl?names=" + asked.map(encodeURIComponent).join(",");
    fetch(url, { cache: "no-store" })
      .then(function (r) { return r.json(); })
      .then(add)
      .catch(function () { /* the next poll tries again */ })
      .then(function () { setTimeout(poll, PERIOD_MS); });
  }

  if (window.fetch && asked.length > 0) poll();
})();
