// The page's side of the native bridge, served by the bridge server and loaded first in <head>.
//
// It defines window.__JUCE__ the way a page written for JUCE 8's web view expects it:
//   __JUCE__.initialisationData            name -> array of values; "__juce__functions" lists the
//                                          native functions
//   __JUCE__.backend.addEventListener(id, fn) -> token;  removeEventListener(token)
//   __JUCE__.backend.emitEvent("__juce__invoke", {name, params, resultId}) calls a native function;
//                                          its end arrives as the event "__juce__complete"
//                                          {promiseId, result}
// and, for this program's own page:
//   __JUCE__.backend.callNativeFunction(name, args) -> Promise of {answered, result}; answered is
//                                          false when the native side gave no answer
//   __JUCE__.getNativeFunction(name) -> function(...args) -> Promise of the result (undefined
//                                          when there was no answer)
//
// A call is a POST that the server answers at once; its result, and every event of the native
// side, arrive in order on one Server-Sent Events stream. So a call that is never answered holds
// nothing up.
(function () {
  "use strict";
  if (window.__JUCE__ && window.__JUCE__.backend) {
    return;
  }

  var initialisationData = __SELVANE_INITIALISATION_DATA__;
  var base = "/__selvane__/";

  var listeners = new Map(); // event id -> Map of listener id -> function
  var nextListenerId = 1;

  function report(error) {
    if (typeof window.reportError === "function") {
      window.reportError(error);
    } else {
      console.error(error);
    }
  }

  function dispatch(eventId, payload) {
    var forEvent = listeners.get(eventId);
    if (!forEvent) {
      return;
    }
    // A copy: a listener may add or remove listeners.
    Array.from(forEvent.values()).forEach(function (listener) {
      try {
        listener(payload);
      } catch (error) {
        report(error);
      }
    });
  }

  var stream = null; // id of the open event stream
  var streamClosed = false;
  var pending = new Map(); // call id -> call sent on a stream
  var waiting = []; // calls made while no stream is open
  var nextCallId = 1;

  function settle(callId, outcome) {
    var call = pending.get(callId);
    if (!call) {
      return;
    }
    pending.delete(callId);
    call.settle(outcome);
  }

  var noAnswer = { answered: false, result: undefined };

  function send(call) {
    var body;
    try {
      body = JSON.stringify({ stream: stream, callId: call.id, name: call.name, params: call.params });
    } catch (error) {
      report(error);
      call.settle(noAnswer);
      return;
    }
    call.stream = stream;
    pending.set(call.id, call);
    fetch(base + "invoke", {
      method: "POST",
      credentials: "same-origin",
      headers: { "Content-Type": "application/json" },
      body: body,
    })
      .then(function (response) {
        if (response.status !== 202) {
          settle(call.id, noAnswer);
        }
      })
      .catch(function () {
        settle(call.id, noAnswer);
      });
  }

  function callNativeFunction(name, args) {
    return new Promise(function (resolve) {
      var call = {
        id: nextCallId++,
        name: String(name),
        params: Array.prototype.slice.call(args || []),
        settle: resolve,
        stream: null,
      };
      if (streamClosed) {
        resolve(noAnswer);
      } else if (stream === null) {
        waiting.push(call);
      } else {
        send(call);
      }
    });
  }

  function getNativeFunction(name) {
    return function () {
      return callNativeFunction(name, arguments).then(function (outcome) {
        return outcome.answered ? outcome.result : undefined;
      });
    };
  }

  function streamOpened(id) {
    stream = id;
    // Calls sent on an earlier stream can no longer be answered.
    pending.forEach(function (call, callId) {
      if (call.stream !== id) {
        settle(callId, noAnswer);
      }
    });
    var queued = waiting;
    waiting = [];
    queued.forEach(send);
  }

  function streamEnded() {
    streamClosed = true;
    stream = null;
    pending.forEach(function (call, callId) {
      settle(callId, noAnswer);
    });
    var queued = waiting;
    waiting = [];
    queued.forEach(function (call) {
      call.settle(noAnswer);
    });
  }

  var source = new EventSource(base + "events");
  source.onmessage = function (message) {
    var data;
    try {
      data = JSON.parse(message.data);
    } catch (error) {
      report(error);
      return;
    }
    if (data.kind === "ready") {
      streamOpened(data.stream);
    } else if (data.kind === "result") {
      settle(data.callId, { answered: true, result: data.result });
    } else if (data.kind === "noResult") {
      settle(data.callId, noAnswer);
    } else if (data.kind === "event") {
      dispatch(data.eventId, data.payload);
    }
  };
  source.onerror = function () {
    // The browser opens the stream again by itself unless it has given up.
    stream = null;
    if (source.readyState === EventSource.CLOSED) {
      streamEnded();
    }
  };

  var backend = {
    addEventListener: function (eventId, listener) {
      if (!listeners.has(eventId)) {
        listeners.set(eventId, new Map());
      }
      var id = nextListenerId++;
      listeners.get(eventId).set(id, listener);
      return [eventId, id];
    },
    removeEventListener: function (token) {
      var forEvent = listeners.get(token[0]);
      if (forEvent) {
        forEvent.delete(token[1]);
        if (forEvent.size === 0) {
          listeners.delete(token[0]);
        }
      }
    },
    emitEvent: function (eventId, object) {
      // The native side listens to one event of the page: a native call as JUCE's front end sends it.
      if (eventId !== "__juce__invoke" || !object) {
        return;
      }
      callNativeFunction(object.name, object.params).then(function (outcome) {
        dispatch("__juce__complete", {
          promiseId: object.resultId,
          result: outcome.answered ? outcome.result : undefined,
        });
      });
    },
    emitByBackend: function (eventId, payload) {
      dispatch(eventId, payload);
    },
    callNativeFunction: callNativeFunction,
  };

  window.__JUCE__ = {
    initialisationData: initialisationData,
    backend: backend,
    getNativeFunction: getNativeFunction,
  };
})();
