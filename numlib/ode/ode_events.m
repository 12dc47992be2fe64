% The ODE integrator with events, scheduled event times, state changes at
% events, the solution's history passed to the user's functions, state
% components that are not integrated, and the output function's 'init' and
% 'done' calls. ode45 and ode23 hand the integration over to it with their
% method's coefficients as the nine first inputs.
private

function varargout = ode_events(s, q, ex, refine0, c, b, e, A, BI, fun, tspan, y0, varargin)
  opts = [];
  X = {};
  if numel(varargin) >= 1
    opts = varargin{1};
    X = varargin(2:end);
  end
  t0 = tspan(1);
  tf = tspan(2);
  RelTol = 1e-3;
  AbsTol = 1e-6;
  NormControl = false;
  MinStep = (tf - t0) / 1e6;
  MaxStep = (tf - t0) / 10;
  h0 = (tf - t0) / 1e5;
  Refine = refine0;
  Past = false;
  Stats = false;
  Events = [];
  OnEvent = [];
  EventTime = [];
  OutputFcn = [];
  pre = {};
  if isstruct(opts)
    RelTol = ode_option(opts, 'RelTol', RelTol, false);
    AbsTol = ode_option(opts, 'AbsTol', AbsTol, false);
    NormControl = ode_option(opts, 'NormControl', NormControl, false);
    MinStep = ode_option(opts, 'MinStep', MinStep, true);
    MaxStep = ode_option(opts, 'MaxStep', MaxStep, true);
    h0 = ode_option(opts, 'InitialStep', h0, true);
    Refine = ode_option(opts, 'Refine', Refine, true);
    Past = ode_option(opts, 'Past', Past, true);
    Stats = ode_option(opts, 'Stats', Stats, false);
    Events = ode_option(opts, 'Events', Events, false);
    OnEvent = ode_option(opts, 'OnEvent', OnEvent, false);
    EventTime = ode_option(opts, 'EventTime', EventTime, false);
    OutputFcn = ode_option(opts, 'OutputFcn', OutputFcn, false);
    pre = ode_option(opts, 'PreArg', pre, false);
  end
  % A step that is not positive never reaches the end of the span.
  if ~(MinStep > 0 && MaxStep > 0 && h0 > 0)
    error('OZM:outOfRangeArg', 'Argument out of range');
  end
  events_given = ~ode_none(Events) || ~ode_none(EventTime);
  y = y0;
  N = numel(y0);
  if tf == t0
    varargout = ode_outputs(nargout, t0, y0.', [], [], [], events_given);
    return
  end
  if ~(tf > t0)
    error('OZM:outOfRangeArg', 'ODE time span runs backwards or is not a number; only forward spans are integrated');
  end
  if isnumeric(EventTime) && size(EventTime, 2) == 1
    EventTime = [EventTime, zeros(size(EventTime, 1), 1)];
  end
  RelTol = max(RelTol, eps);
  AbsTol = max(AbsTol, eps);
  MinStep = max(MinStep, eps);
  if ode_none(fun) && ode_none(Events)
    MaxStep = 1e9;
    h0 = MaxStep;
  else
    MaxStep = max(MaxStep, MinStep);
    h0 = max(h0, MinStep);
  end
  if isnumeric(EventTime) && ~ode_none(EventTime)
    MaxStep = min(MaxStep, min(EventTime(:, 1)));
  end
  h0 = min(h0, MaxStep);
  Refine = max(1, round(Refine));
  scale = AbsTol / RelTol;

  % The output function's extra calls, when it takes a flag.
  flagged = false;
  if ~ode_none(OutputFcn)
    flagged = nargin(OutputFcn) > numel(pre) + 2;
    if flagged
      ode_flag(OutputFcn, pre, Past, 'init');
    end
  end

  evals = 0;
  ok = 0;
  failed = 0;
  keep = nargout >= 1 || Past;
  tout = [];
  yout = [];
  if keep
    tout = t0;
    yout = y0.';
  end
  te_all = [];
  ye_all = [];
  ie_all = [];
  if ode_none(fun)
    n = 0;
    Refine = 1;
    K = zeros(0, s + 2);
  else
    f0 = ode_call(fun, pre, t0, y, Past, tout, yout, X);
    if ~isnumeric(f0)
      error('OZM:wrongType', 'ODE state derivative is not numeric');
    end
    if size(f0, 2) ~= 1 || numel(f0) > N
      error('OZM:badSize', 'ODE state derivative is not a column vector');
    end
    evals = 1;
    n = numel(f0);
    K = [f0, zeros(n, s + 1)];
  end
  powers = (1:q).';

  t = t0;
  hh = h0;
  % The event values at the start, so that a crossing in the first step is
  % seen; a value exactly 0 there is no crossing (ode_crossing).
  stored = [];
  stored_t = t0;
  if ~ode_none(Events)
    stored = ode_event_values(Events, pre, t0, y, Past, tout, yout, X);
  end
  % Set when the step falls below MinStep before tf: the points reached are
  % returned with a warning.
  short = false;
  while true
    % Written so that NaN and infinite spans end the run too.
    if ~(hh >= MinStep) || ~(t < tf - 10 * eps * abs(tf))
      short = t < tf - 10 * eps * abs(tf);
      break
    end
    % The step t + hh rounds to, so that far from 0 the state advances by
    % the time that passes.
    % Never longer than asked (a rejected step must shrink); a step below
    % the spacing of doubles at t keeps its size and the checks end the run.
    t_new = t + hh;
    if t_new - t > hh
      t_new = t_new - eps(abs(t_new));
    end
    if t_new > t
      hh = t_new - t;
    else
      t_new = t + hh;
    end
    if t_new >= tf - 10 * eps * abs(tf)
      hh = tf - t;
      t_new = tf;
    end

    % Scheduled events within the step shorten it.
    pend_t = [];
    pend_i = 0;
    if ~ode_none(EventTime)
      if isnumeric(EventTime)
        period = EventTime(:, 1);
        offset = EventTime(:, 2);
        times = offset + period .* (floor((t - offset) ./ period) + 1);
        later = offset > t;
        times(later) = offset(later);
      else
        times = ode_call(EventTime, pre, t, y, Past, tout, yout, X);
        if ~isnumeric(times)
          error('OZM:wrongType', 'ODE EventTime result is not numeric');
        end
        if size(times, 2) ~= 1 && ~isempty(times)
          error('OZM:badSize', 'ODE EventTime result is not a column vector');
        end
      end
      inside = find(times > t & times <= t_new);
      if ~isempty(inside)
        [pend_t, k] = min(times(inside));
        pend_i = -inside(k);
        hh = pend_t - t;
        t_new = pend_t;
      end
    end

    % The stages and the error estimate.
    ynew = y;
    err = 0;
    if n > 0
      for j = 1:s
        ys = y;
        ys(1:n) = y(1:n) + (K(:, 1:j) * A(1:j, j)) * hh;
        K(:, j + 1) = ode_derivative(ode_call(fun, pre, t + c(j) * hh, ys, Past, tout, yout, X), n);
      end
      ynew(1:n) = y(1:n) + K(:, 1:s + 1) * b.' * hh;
      K(:, s + 2) = ode_derivative(ode_call(fun, pre, t_new, ynew, Past, tout, yout, X), n);
      evals = evals + s + 1;
      E = K * e.';
      if NormControl
        err = hh * norm(E) / max(norm(ynew(1:n)), scale);
      else
        err = hh * max(abs(E) ./ max(abs(ynew(1:n)), scale));
      end
      if isnan(err)
        err = Inf;
      end
    end

    % A state event inside a step that is not yet short rejects it.
    if err < RelTol && ~ode_none(Events) && ~isempty(stored) && hh > 2 * MinStep && hh > 16 * eps * (abs(t) + 1)
      [v, term, dir] = ode_event_values(Events, pre, t_new, ynew, Past, tout, yout, X);
      if any(ode_crossing(stored, v, dir))
        err = RelTol;
      end
    end

    if err < RelTol
      P = K * BI * hh;
      if ~ode_none(Events)
        [v, term, dir] = ode_event_values(Events, pre, t_new, ynew, Past, tout, yout, X);
        crossing = [];
        if ~isempty(stored)
          crossing = find(ode_crossing(stored, v, dir));
        end
        if isempty(crossing)
          stored = v;
          stored_t = t_new;
        else
          % The earliest crossing by linear interpolation, then located by
          % bisection on the continuous extension.
          guess = stored_t + (t_new - stored_t) * stored(crossing) ./ (stored(crossing) - v(crossing));
          [~, k] = min(guess);
          idx = crossing(k);
          lo = stored_t;
          hi = t_new;
          v_lo = stored(idx);
          while hi - lo > MinStep
            mid = (lo + hi) / 2;
            if mid <= lo || mid >= hi
              break
            end
            ym = y;
            ym(1:n) = y(1:n) + P * (((mid - t) / hh) .^ powers);
            vm = ode_event_values(Events, pre, mid, ym, Past, tout, yout, X);
            if sign(vm(idx)) * sign(v_lo) <= 0
              hi = mid;
            else
              lo = mid;
              v_lo = vm(idx);
            end
          end
          located = (lo + hi) / 2;
          if isempty(pend_t) || located < pend_t
            pend_t = located;
            pend_i = idx;
          end
        end
      end

      terminal = false;
      if ~isempty(pend_t)
        % The step ends at the event.
        r = (pend_t - t) / hh;
        t_rows = t + (r * hh / Refine) * (1:Refine).';
        t_rows(end) = pend_t;
        y_rows = zeros(Refine, N);
        for k = 1:Refine
          yk = y;
          yk(1:n) = y(1:n) + P * (((t_rows(k) - t) / hh) .^ powers);
          y_rows(k, :) = yk.';
        end
        y_event = y_rows(end, :).';
        if nargout == 1 || nargout >= 3
          te_all(end + 1, 1) = pend_t;
          ye_all(end + 1, :) = y_event.';
          ie_all(end + 1, 1) = pend_i;
        end
        changed = false;
        if ~ode_none(OnEvent)
          if Past
            ns = feval(OnEvent, pre{:}, pend_t, y_event, tout, yout, pend_i, X{:});
          else
            ns = feval(OnEvent, pre{:}, pend_t, y_event, pend_i, X{:});
          end
          if isempty(ns)
          elseif numel(ns) == N
            y_event = ns(:);
            changed = true;
          elseif numel(ns) == N - n
            y_event(n + 1:N) = ns(:);
            changed = true;
          else
            error('OZM:badSize', 'Bad size for result of onEvent function');
          end
          if changed
            t_rows(end + 1, 1) = pend_t;
            y_rows(end + 1, :) = y_event.';
          end
        end
        terminal = pend_i > 0 && term(pend_i);
        if ~ode_none(Events)
          if changed
            v_event = ode_event_values(Events, pre, pend_t, y_event, Past, tout, yout, X);
          elseif isempty(stored) || t_new == stored_t
            v_event = v;
          else
            v_event = stored + (v - stored) * ((pend_t - stored_t) / (t_new - stored_t));
          end
          if ~isempty(stored)
            wrong = sign(v_event) ~= sign(stored);
            v_event(wrong) = eps * sign(stored(wrong));
          end
          if pend_i > 0
            v_event(pend_i) = -v_event(pend_i);
          end
          stored = v_event;
          stored_t = pend_t;
        end
        if n > 0 && ~terminal
          after = pend_t + eps * max(abs(pend_t), 1);
          K(:, s + 2) = ode_derivative(ode_call(fun, pre, after, y_event, Past, tout, yout, X), n);
          evals = evals + 1;
        end
        t_next = pend_t;
        y_next = y_event;
      else
        t_rows = t + (hh / Refine) * (1:Refine).';
        t_rows(end) = t_new;
        y_rows = zeros(Refine, N);
        for k = 1:Refine - 1
          yk = y;
          yk(1:n) = y(1:n) + P * ((k / Refine) .^ powers);
          y_rows(k, :) = yk.';
        end
        y_rows(Refine, :) = ynew.';
        t_next = t_new;
        y_next = ynew;
      end
      ok = ok + 1;
      if ~ode_none(OutputFcn)
        if Past
          feval(OutputFcn, pre{:}, t_rows, y_rows, tout, yout);
        else
          feval(OutputFcn, pre{:}, t_rows, y_rows);
        end
      end
      if keep
        tout = [tout; t_rows];
        yout = [yout; y_rows];
      end
      t = t_next;
      y = y_next;
      K(:, 1) = K(:, s + 2);
      if terminal
        break
      end
    else
      failed = failed + 1;
      % A step at the floor that fails cannot get smaller.
      if hh <= 16 * eps * (abs(t) + 1)
        short = true;
        break
      end
    end

    if ~isempty(pend_t) && err < RelTol
      % The event values taken at the event stay, so that a crossing in
      % the first step after it is seen.
      hh = h0;
    else
      factor = 0.5;
      if err < Inf
        factor = max(min(0.8 * (RelTol / err) ^ ex, 1.6), 0.5);
      end
      hh = max(min(hh * factor, MaxStep), 16 * eps * (abs(t) + 1));
    end
  end

  if Stats
    fprintf(2, 'Number of function evaluations: %d\n', evals);
    fprintf(2, 'Successful steps: %d\n', ok);
    fprintf(2, 'Failed steps: %d\n', failed);
  end
  if short && ok == 0
    error('OZM:noConvergence', sprintf('ODE step size fell below MinStep (%.10g) at the start, t = %.10g; set a smaller MinStep', MinStep, t));
  end
  if short
    fprintf(2, 'Warning: the step size fell below MinStep; the solution ends at t = %.10g\n', t);
  end
  if flagged
    ode_flag(OutputFcn, pre, Past, 'done');
  end
  varargout = ode_outputs(nargout, tout, yout, te_all, ye_all, ie_all, events_given);
endfunction

% An option's value: a missing field keeps the default, and so does an
% empty value where `nonempty` asks for one.
function v = ode_option(opts, name, v, nonempty)
  if isfield(opts, name)
    w = opts.(name);
    if ~(nonempty && isempty(w))
      v = w;
    end
  end
endfunction

% No function or value given: an empty numeric value.
function r = ode_none(x)
  r = isnumeric(x) && isempty(x);
endfunction

% A call of one of the user's functions at (t, y).
function r = ode_call(f, pre, t, y, past, tout, yout, X)
  if past
    r = feval(f, pre{:}, t, y, tout, yout, X{:});
  else
    r = feval(f, pre{:}, t, y, X{:});
  end
endfunction

% The output function's call before and after the integration.
function ode_flag(f, pre, past, flag)
  if past
    feval(f, pre{:}, [], [], [], [], flag);
  else
    feval(f, pre{:}, [], [], flag);
  end
endfunction

% A derivative after the first: numeric, one column, the first one's length.
function d = ode_derivative(d, n)
  if ~isnumeric(d) || size(d, 2) ~= 1 || numel(d) ~= n
    error('OZM:incompSize', 'ODE state derivative has not always the same length');
  end
endfunction

% The Events function's three results, checked.
function [v, term, dir] = ode_event_values(f, pre, t, y, past, tout, yout, X)
  if past
    [v, term, dir] = feval(f, pre{:}, t, y, tout, yout, X{:});
  else
    [v, term, dir] = feval(f, pre{:}, t, y, X{:});
  end
  if ~isnumeric(v) || ~islogical(term) || ~isnumeric(dir)
    error('OZM:badType', 'ODE Events function result has bad type');
  end
  if ~isequal(size(v), size(term)) || ~isequal(size(v), size(dir))
    error('OZM:incompSize', 'ODE Events function result sizes are incompatible');
  end
  v = v(:);
  term = term(:);
  dir = dir(:);
endfunction

% Events whose value changed sign, or reached 0, in the direction asked for:
% signs are compared, since a product of two tiny values may be 0.
function hit = ode_crossing(old, v, dir)
  hit = sign(v) .* sign(old) <= 0 & old ~= 0 & dir .* v >= 0;
endfunction

% The results: t, y, te, ye, ie, or for one output a struct.
function out = ode_outputs(count, t, y, te, ye, ie, events_given)
  if count == 1
    r.t = t;
    r.y = y;
    if events_given
      r.te = te;
      r.ye = ye;
      r.ie = ie;
    end
    out = {r};
  else
    results = {t, y, te, ye, ie};
    out = results(1:max(count, 0));
  end
endfunction
