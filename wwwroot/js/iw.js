/*
 * iw.js: the browser side of the page framework.
 *
 * Every page rendered by the server loads this file and ends with
 * IW.start({...}), which runs the page's load-time scripts once the page has
 * loaded and then unlocks it. Controls talk to the server in two ways:
 *
 * - ordinary submit (IW.submit): the whole form is posted to /$/submit with
 *   the clicked control in IW_ACTION; the server answers with a redirect to
 *   "/" and the browser shows the page again.
 * - asynchronous event (IW.async): the event name ("BTNX.DoOnAsyncClick") and
 *   the values of the controls on the list of changed controls are posted to
 *   /$/async; the JSON reply holds control updates, applied first, then
 *   scripts, each run on its own so one failing script does not stop the next.
 *
 * A control joins the list of changed controls when the user changes a
 * control marked data-iw-watch (change, keypress, click, select, input
 * events), or when a script calls AddChangedControl('ID'). Requests of one
 * page go one after the other through a queue.
 *
 * Every post also carries the page's own state (IW.keepState: where a
 * calendar is, say) as IW_STATE, so a later rendering shows the same place,
 * and the token of the rendering whose submit led to this one as IW_PREV
 * (the same tab). A submit the server refuses brings the page back with
 * what was typed and the dialog that was open; so does one not done
 * because an earlier request of the session still waited for the database
 * (the server's page saying so, js/banco_sem_resposta.js, marks what was
 * sent), once the same page opens again.
 */
(function (window, document) {
  'use strict';

  var IW = window.IW || {};
  window.IW = IW;

  var state = {
    page: null,          // the page's serial number, sent with every request
    token: '',           // this rendering's page token, sent with every request
    opts: {},
    changed: [],         // ids of the changed controls, in order
    queue: [],           // requests waiting for the one in flight
    busy: false,         // a request is in flight
    submitting: false,   // an ordinary submit has left; the page is going away
    prev: '',            // token of the rendering this tab submitted from, if any
    kept: {}             // the page's own state, name -> text (IW.keepState)
  };

  // Milliseconds without an answer before the page says the server is silent.
  IW.timeoutMs = 60000;

  function byId(id) { return document.getElementById(id); }

  // ---------------------------------------------------------------- changes

  function AddChangedControl(id) {
    id = String(id);
    if (state.changed.indexOf(id) < 0) state.changed.push(id);
  }
  IW.AddChangedControl = AddChangedControl;
  window.AddChangedControl = AddChangedControl;
  IW.changedControls = function () { return state.changed.slice(); };

  function watch(e) {
    var t = e.target;
    if (t && t.nodeType === 1 && t.id && t.hasAttribute('data-iw-watch')) AddChangedControl(t.id);
  }
  ['change', 'keypress', 'click', 'select', 'input'].forEach(function (name) {
    document.addEventListener(name, watch, true);
  });

  // Leaving a control or changing a list raises its asynchronous event when
  // the server gave it one.
  document.addEventListener('focusout', function (e) {
    var t = e.target;
    if (t && t.nodeType === 1 && t.id && t.hasAttribute('data-iw-exit') && !state.submitting) {
      IW.async(t.id, 'DoOnAsyncExit');
    }
  }, false);
  document.addEventListener('change', function (e) {
    var t = e.target;
    if (t && t.nodeType === 1 && t.id && t.hasAttribute('data-iw-change')) {
      IW.async(t.id, 'DoOnAsyncChange');
    }
  }, false);

  // ------------------------------------------------------------ indicators

  function lock() {
    var el = byId('IW_LOCK');
    if (!el) {
      el = document.createElement('div');
      el.id = 'IW_LOCK';
      el.className = 'iw-lock';
      document.body.appendChild(el);
    }
    el.style.display = 'block';
  }

  function unlock() {
    var el = byId('IW_LOCK');
    if (el) el.style.display = 'none';
  }

  function showBusy(on) {
    if (!state.opts.loading) return;
    var el = byId('IW_BUSY');
    if (!el && on) {
      el = document.createElement('div');
      el.id = 'IW_BUSY';
      el.className = 'iw-busy';
      el.setAttribute('role', 'status');
      el.setAttribute('aria-label', 'Aguarde');
      document.body.appendChild(el);
    }
    if (el) el.style.display = on ? 'block' : 'none';
  }

  function showNoAnswer(detail) {
    var el = byId('IW_NOANSWER');
    if (!el) {
      el = document.createElement('div');
      el.id = 'IW_NOANSWER';
      el.className = 'iw-noanswer';
      el.setAttribute('role', 'alert');
      var text = document.createElement('span');
      var close = document.createElement('button');
      close.type = 'button';
      close.className = 'iw-noanswer-close';
      close.textContent = '\u00d7';
      close.setAttribute('aria-label', 'Fechar');
      close.onclick = function () { el.style.display = 'none'; };
      el.appendChild(text);
      el.appendChild(close);
      document.body.appendChild(el);
    }
    el.firstChild.textContent = 'O servidor n\u00e3o respondeu. Verifique a conex\u00e3o e tente de novo.' +
      (detail ? ' (' + detail + ')' : '');
    el.style.display = 'block';
  }

  function hideNoAnswer() {
    var el = byId('IW_NOANSWER');
    if (el) el.style.display = 'none';
  }

  // -------------------------------------------------------------- scripts

  // Runs a script text in the global scope; its failure is logged and
  // stops nothing else.
  function runScript(text) {
    try {
      (0, eval)(String(text));
    } catch (e) {
      if (window.console && window.console.error) window.console.error('IW: script failed:', e, text);
    }
  }
  IW.runScript = runScript;

  function focusControl(id) {
    var el = byId(id);
    if (el && el.focus) {
      try { el.focus(); } catch (e) { /* not focusable now */ }
    }
  }

  // --------------------------------------------------------------- start

  IW.start = function (opts) {
    state.opts = opts || {};
    state.page = String(state.opts.page);
    state.token = state.opts.token || '';
    state.prev = takeStored(prevKey) || '';
    state.kept = {};
    var known = state.opts.state || {};
    Object.keys(known).forEach(function (name) { state.kept[name] = String(known[name]); });
    var sent = takeStored(sentKey);
    dropNotSaved();
    startHeartbeat(state.opts.alive);
    var done = function () {
      unlock();
      if (state.opts.refused || (sent && sent.putBack)) putBack(sent);
      var init = state.opts.init || [];
      for (var i = 0; i < init.length; i++) runScript(init[i]);
      if (state.opts.focus) focusControl(state.opts.focus);
    };
    if (document.readyState === 'complete') {
      window.setTimeout(done, 0);
    } else {
      window.addEventListener('load', done);
    }
  };

  // ------------------------------------------------------ work not saved

  // A page may say what the receptionist has under way and not yet saved
  // ("A consulta de 15/12 às 10:00 para MARIA não foi salva"). The text is
  // kept in this tab's storage while a request is out; the page saying that
  // the session expired shows it (js/sessao.js), a page loaded normally
  // drops it. A describer is called with the control whose event or submit
  // went out (its id, 'BTNSALVAR'), so it can name what that event was to do.
  var notSavedKey = 'iw-nao-salvo';
  var describers = [];
  IW.notSaved = function (fn) { describers.push(fn); };

  function describeNotSaved(control) {
    var texts = [];
    for (var i = 0; i < describers.length; i++) {
      try {
        var t = describers[i](control || '');
        if (t) texts.push(t);
      } catch (e) { /* a describer that fails says nothing */ }
    }
    return texts.join(' ');
  }

  function keepNotSaved(control) {
    try {
      var text = describeNotSaved(control);
      if (text) window.sessionStorage.setItem(notSavedKey, text);
      else window.sessionStorage.removeItem(notSavedKey);
    } catch (e) { /* storage unavailable */ }
  }

  function dropNotSaved() {
    try { window.sessionStorage.removeItem(notSavedKey); } catch (e) { /* unavailable */ }
  }

  // ------------------------------------------------ the page's own state

  // A page's script says where the page is (a calendar's date and view);
  // the text travels with every post, and the server shows the same place
  // in its next rendering of the page (F5, Back, a second tab). A change
  // is also reported on its own shortly after (POST /$/state), so that a
  // tab opened next finds it even when no event was sent meanwhile.
  var report = { timer: null };

  IW.keepState = function (name, value) {
    name = String(name);
    var was = state.kept[name];
    if (value === null || value === undefined || value === '') delete state.kept[name];
    else state.kept[name] = String(value);
    if (state.kept[name] === was) return;
    window.clearTimeout(report.timer);
    report.timer = window.setTimeout(reportState, 300);
  };

  // Leaving the page (F5, Back, a link) before the report went: it goes now
  // (a keepalive request outlives the page), so the next rendering is where
  // this one was left.
  window.addEventListener('pagehide', function () {
    if (report.timer !== null) reportState();
  });

  function reportState() {
    window.clearTimeout(report.timer);
    report.timer = null;
    if (state.submitting || state.page === null) return;
    var params = new URLSearchParams();
    params.append('IW_PAGE', state.page);
    params.append('IW_TOKEN', state.token || '');
    params.append('IW_PREV', state.prev);
    params.append('IW_STATE', keptState());
    window.fetch('/$/state', {
      method: 'POST', body: params, credentials: 'same-origin', cache: 'no-store', keepalive: true
    }).then(function () { /* nothing to show */ }, function () { /* the next post carries it */ });
  }

  function keptState() {
    var params = new URLSearchParams();
    Object.keys(state.kept).forEach(function (name) { params.append(name, state.kept[name]); });
    return params.toString();
  }

  // --------------------------------------------------- a refused submit

  // At a submit the tab keeps its token (the next rendering is the same
  // tab) and what the form holds: the values of its fields and the dialogs
  // open. When the server refuses the submit, or does not do it because
  // the session's earlier request still waits for the database, the page
  // comes back with them; otherwise they are dropped.
  var prevKey = 'iw-anterior';
  var sentKey = 'iw-enviado';

  function takeStored(key) {
    try {
      var text = window.sessionStorage.getItem(key);
      window.sessionStorage.removeItem(key);
      return key === sentKey ? JSON.parse(text) : text;
    } catch (e) {
      return null;
    }
  }

  function openDialogs() {
    var ids = [];
    var all = document.querySelectorAll('.modal');
    for (var i = 0; i < all.length; i++) {
      if (all[i].id && /(^|\s)in(\s|$)/.test(all[i].className)) ids.push(all[i].id);
    }
    return ids;
  }

  function formFields(form) {
    var fields = [];
    var all = form ? form.elements : [];
    for (var i = 0; i < all.length; i++) {
      var el = all[i];
      if (!el.id || el.id.indexOf('IW_') === 0) continue;
      var type = (el.type || '').toLowerCase();
      if (type === 'button' || type === 'submit' || type === 'reset' || type === 'image' ||
          type === 'file' || type === 'password') continue;
      fields.push(el);
    }
    return fields;
  }

  function keepSent(form) {
    var values = {};
    formFields(form).forEach(function (el) {
      var type = (el.type || '').toLowerCase();
      values[el.id] = (type === 'checkbox' || type === 'radio') ? { checked: el.checked } : el.value;
    });
    try {
      window.sessionStorage.setItem(prevKey, state.token);
      window.sessionStorage.setItem(sentKey, JSON.stringify({
        page: state.page, values: values, dialogs: openDialogs()
      }));
    } catch (e) { /* storage unavailable or too small: the page comes back as the server has it */ }
  }

  function putBack(sent) {
    if (!sent || sent.page !== state.page) return;
    formFields(byId('IWFORM')).forEach(function (el) {
      if (!Object.prototype.hasOwnProperty.call(sent.values, el.id)) return;
      var v = sent.values[el.id];
      if (v && typeof v === 'object') el.checked = !!v.checked;
      else el.value = v;
      AddChangedControl(el.id);
    });
    var $ = window.jQuery;
    (sent.dialogs || []).forEach(function (id) {
      if ($ && $.fn && $.fn.modal && byId(id)) $('#' + id).modal('show');
    });
  }

  // ----------------------------------------------------------- heartbeat

  // While the page is open and visible it keeps its session alive: a light
  // request the server answers without the application (a receptionist on
  // a long phone call does not lose what she was typing). A hidden page
  // beats again as soon as it is shown.
  var heartbeat = { timer: null, last: 0 };

  function beat() {
    if (document.visibilityState === 'hidden' || state.submitting) return;
    heartbeat.last = Date.now();
    window.fetch('/$/alive', { method: 'POST', credentials: 'same-origin', cache: 'no-store' })
      .then(function (response) {
        if (response.headers.get('X-Session-Expired')) state.expired = true;
      }, function () { /* the next beat tries again */ });
  }

  function startHeartbeat(ms) {
    if (heartbeat.timer || !ms) return;
    heartbeat.timer = window.setInterval(beat, ms);
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'visible' && Date.now() - heartbeat.last > ms / 2) beat();
    });
  }

  // A page brought back from the browser's history cache shows the
  // session's current page instead.
  window.addEventListener('pageshow', function (e) {
    if (e.persisted) window.location.reload();
  });

  // --------------------------------------------------------------- events

  IW.click = function (el) {
    if (!el || el.disabled || el.hasAttribute('data-iw-disabled')) return false;
    var mode = el.getAttribute('data-iw-click');
    if (mode === 'a') IW.async(el.id, 'DoOnAsyncClick');
    else if (mode === 's') IW.submit(el.id);
    return false;
  };

  function valueOf(el) {
    var tag = el.tagName;
    if (tag === 'TEXTAREA' || tag === 'SELECT') return el.disabled ? null : el.value;
    if (tag === 'INPUT') {
      var type = (el.type || 'text').toLowerCase();
      if (type === 'button' || type === 'submit' || type === 'reset' || type === 'image' ||
          type === 'file' || el.disabled) return null;
      if ((type === 'checkbox' || type === 'radio') && !el.checked) return null;
      return el.value;
    }
    return null;
  }

  // A post larger than the server takes is not sent: the page says so and
  // keeps everything typed (the server would refuse it anyway).
  function tooLarge(body) {
    var limit = state.opts.maxPost;
    if (!limit) return false;
    var size = window.Blob ? new window.Blob([body]).size : body.length;
    if (size <= limit) return false;
    window.alert('O que foi digitado \u00e9 grande demais para enviar (' + Math.ceil(size / 1024) +
      ' KB; o limite \u00e9 ' + Math.floor(limit / 1024) + ' KB). Nada foi enviado e tudo continua ' +
      'na tela: encurte o texto e tente de novo.');
    return true;
  }

  IW.async = function (id, eventName) {
    if (state.submitting) return;
    var params = new URLSearchParams();
    params.append('IW_PAGE', state.page === null ? '' : state.page);
    params.append('IW_TOKEN', state.token || '');
    params.append('IW_PREV', state.prev);
    params.append('IW_STATE', keptState());
    params.append('IW_EVENT', id + '.' + eventName);
    var ids = state.changed;
    state.changed = [];
    if (ids.indexOf(id) < 0) ids.push(id);
    for (var i = 0; i < ids.length; i++) {
      var el = byId(ids[i]);
      if (!el) continue;
      var v = valueOf(el);
      if (v !== null) params.append(ids[i], v);
    }
    var body = params.toString();
    if (tooLarge(body)) {
      ids.forEach(AddChangedControl);  // still changed: they go with the next event
      return;
    }
    enqueue({ kind: 'async', body: body, ids: ids, id: id });
  };

  IW.submit = function (id) {
    enqueue({ kind: 'submit', id: id || '' });
  };

  function enqueue(request) {
    state.queue.push(request);
    pump();
  }

  function pump() {
    if (state.busy || state.submitting || !state.queue.length) return;
    var request = state.queue.shift();
    if (request.kind === 'submit') {
      doSubmit(request);
      return;
    }
    state.busy = true;
    showBusy(true);
    var controller = window.AbortController ? new AbortController() : null;
    var timer = window.setTimeout(function () { if (controller) controller.abort(); }, IW.timeoutMs);
    window.fetch('/$/async', {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded; charset=UTF-8' },
      body: request.body,
      credentials: 'same-origin',
      cache: 'no-store',
      signal: controller ? controller.signal : undefined
    }).then(function (response) {
      return response.text().then(function (text) {
        return { status: response.status, type: response.headers.get('Content-Type') || '', text: text,
                 expired: response.headers.get('X-Session-Expired') === '1' };
      });
    }).then(function (reply) {
      window.clearTimeout(timer);
      hideNoAnswer();
      // An event the server did not take (its database busy, say): what it
      // carried goes again with the next one.
      if (reply.status >= 300) request.ids.forEach(AddChangedControl);
      handleReply(reply, request);
    }, function (error) {
      window.clearTimeout(timer);
      showNoAnswer(error && error.name === 'AbortError' ? 'tempo esgotado' : '');
    }).then(function () {
      state.busy = false;
      showBusy(false);
      pump();
    });
  }

  function doSubmit(request) {
    var form = byId('IWFORM');
    if (!form) return;
    byId('IW_ACTION').value = request.id;
    hiddenField(form, 'IW_PREV').value = state.prev;
    hiddenField(form, 'IW_STATE').value = keptState();
    if (tooLarge(new URLSearchParams(new window.FormData(form)).toString())) {
      byId('IW_ACTION').value = '';
      pump();
      return;
    }
    keepSent(form);
    keepNotSaved(request.id);  // shown if the session turns out to have expired
    state.submitting = true;
    state.queue = [];
    if (state.opts.lockOnSubmit) lock();
    showBusy(true);
    form.submit();
  }

  function hiddenField(form, name) {
    var el = byId(name);
    if (!el) {
      el = document.createElement('input');
      el.type = 'hidden';
      el.id = name;
      el.name = name;
      form.appendChild(el);
    }
    return el;
  }

  // ---------------------------------------------------------------- reply

  function handleReply(reply, request) {
    var data = null;
    if (reply.type.indexOf('json') >= 0) {
      try { data = JSON.parse(reply.text); } catch (e) { data = null; }
    }
    if (!data) {
      if (reply.expired) keepNotSaved(request && request.id);
      if (reply.type.indexOf('text/html') >= 0 && reply.text) {
        // The server answered with a page of its own (an ended session, an
        // error page): show it.
        document.open();
        document.write(reply.text);
        document.close();
      } else {
        window.alert('Resposta inesperada do servidor (HTTP ' + reply.status + ').');
      }
      return;
    }
    applyReply(data);
  }

  function replaceElement(el, html) {
    var t = document.createElement('template');
    t.innerHTML = html;
    if (el.parentNode) el.parentNode.replaceChild(t.content, el);
  }

  function applyUpdate(u) {
    var el = byId(u.id);
    if (!el) return;
    if (Object.prototype.hasOwnProperty.call(u, 'html')) {
      replaceElement(el, u.html);
      return;
    }
    if (Object.prototype.hasOwnProperty.call(u, 'value')) el.value = u.value;
    if (Object.prototype.hasOwnProperty.call(u, 'inner')) el.innerHTML = u.inner;
    if (Object.prototype.hasOwnProperty.call(u, 'enabled')) {
      if ('disabled' in el && el.tagName !== 'A' && el.tagName !== 'SPAN' && el.tagName !== 'DIV') {
        el.disabled = !u.enabled;
      } else if (u.enabled) {
        el.removeAttribute('data-iw-disabled');
      } else {
        el.setAttribute('data-iw-disabled', '1');
      }
    }
    if (Object.prototype.hasOwnProperty.call(u, 'readonly')) el.readOnly = !!u.readonly;
    if (Object.prototype.hasOwnProperty.call(u, 'visible')) el.style.display = u.visible ? '' : 'none';
  }

  function applyReply(data) {
    if (data.reload) {
      window.location.replace('/');
      return;
    }
    if (data.error) {
      window.alert(data.error);
      return;
    }
    var updates = data.updates || [];
    for (var i = 0; i < updates.length; i++) {
      try { applyUpdate(updates[i]); } catch (e) {
        if (window.console && window.console.error) window.console.error('IW: update failed:', e, updates[i]);
      }
    }
    if (data.focus) focusControl(data.focus);
    var scripts = data.scripts || [];
    for (var k = 0; k < scripts.length; k++) runScript(scripts[k]);
    if (data.alert) window.alert(data.alert);
  }
  IW.applyReply = applyReply;

  // ---------------------------------------------------------- modal window

  var modals = {};

  IW.closeModal = function (id) {
    var m = modals[id];
    if (!m) return;
    document.removeEventListener('keydown', m.onKey, true);
    if (m.overlay.parentNode) m.overlay.parentNode.removeChild(m.overlay);
    delete modals[id];
  };

  IW.modal = function (o) {
    var id = o.id || 'IWMODAL';
    IW.closeModal(id);
    var overlay = document.createElement('div');
    overlay.className = 'iw-modal-overlay';
    overlay.id = id + '_OVERLAY';
    var box = document.createElement('div');
    box.className = 'iw-modal';
    box.id = id;
    box.setAttribute('role', 'dialog');
    box.setAttribute('aria-modal', 'true');
    box.style.width = o.width + 'vw';
    box.style.height = o.height + 'vh';
    box.style.left = ((100 - o.width) / 2) + 'vw';
    box.style.top = ((100 - o.height) / 2) + 'vh';
    var bar = document.createElement('div');
    bar.className = 'iw-modal-title';
    var title = document.createElement('span');
    title.textContent = o.title || '';
    bar.appendChild(title);
    if (o.action && o.action.caption) {
      // A button of the window that clicks a control of the page.
      var action = document.createElement('button');
      action.type = 'button';
      action.className = 'iw-modal-action';
      action.id = id + '_ACTION';
      action.textContent = o.action.caption;
      action.onclick = function () {
        var target = byId(o.action.control);
        if (target) target.click();
      };
      bar.appendChild(action);
    }
    if (o.close !== false) {
      var close = document.createElement('button');
      close.type = 'button';
      close.className = 'iw-modal-close';
      close.setAttribute('aria-label', 'Fechar');
      close.textContent = '\u00d7';
      close.onclick = function () { IW.closeModal(id); };
      bar.appendChild(close);
    }
    var frame = document.createElement('iframe');
    frame.className = 'iw-modal-frame';
    frame.src = o.src || 'about:blank';
    box.appendChild(bar);
    box.appendChild(frame);
    overlay.appendChild(box);
    var onKey = function (e) {
      if (o.esc !== false && (e.key === 'Escape' || e.keyCode === 27)) IW.closeModal(id);
    };
    document.addEventListener('keydown', onKey, true);
    if (o.drag !== false) {
      bar.addEventListener('mousedown', function (e) {
        if (e.target !== bar && e.target !== title) return;
        var startX = e.clientX, startY = e.clientY;
        var left = box.offsetLeft, top = box.offsetTop;
        var move = function (ev) {
          box.style.left = (left + ev.clientX - startX) + 'px';
          box.style.top = (top + ev.clientY - startY) + 'px';
        };
        var up = function () {
          document.removeEventListener('mousemove', move, true);
          document.removeEventListener('mouseup', up, true);
        };
        document.addEventListener('mousemove', move, true);
        document.addEventListener('mouseup', up, true);
        e.preventDefault();
      });
    }
    modals[id] = { overlay: overlay, onKey: onKey };
    document.body.appendChild(overlay);
  };
})(window, document);
