% A call statement that asks for no value leaves none: the loop around it
% keeps its state on top and runs all its passes, in a function, in a
% library function and in evaluated text, at both levels.
use statements
function nothing()
endfunction
function show(x)
  fprintf('', x);
endfunction
statements = {
  'fprintf('''');';
  'fprintf(1, '''');';
  'toc;';
  'split(''a,b'', '','');';
  'strfind(''abab'', ''b'');';
  'sandbox(''q = 1;'');';
  'eval(''1;'');';
  'feval(@nothing);';
  'feval(''nothing'');';
  'nothing();';
  'nothing;';
  'show(1);';
  'apply(@nothing, {});';
  'builtin(''fprintf'', '''');';
  'deal();';
  'lu([4 1; 2 3]);';
  'mldivide([2 0; 0 4], [2; 4]);';
  'pinv([1 2]);';
  'svd([3 0; 0 4]);';
  'eig([2 1; 1 2]);';
  'eig([2 1; 1 2], eye(2));';
  'schur([1 2; 3 4]);';
  'qz([1 2; 3 4], eye(2));';
  'sqrtm([4 0; 0 9]);';
  'logm(eye(2));';
  'qr([1 2; 3 4]);';
  'hess(magic(3));';
  'balance([1 100; 0.01 1]);';
  'odeset();';
  'ode45(@(t, y) -y, [0 1], 1);';
  'ode23(@(t, y) -y, [0 1], 1);';
  'ode45(@(t, y) -y, [1 1], 1);';
  'ode23(@(t, y) -y, [0 1], 1, odeset(EventTime=1));';
  'polyder([1 1], [1 -1]);';
  'roots([1 -3 2]);';
  'fft([1 2 3]);';
  'intmax(''uint8'');';
  'delaunay([0 1 0], [0 0 1]);';
  'voronoin([0 0; 1 0; 0 1]);';
  'tsearchn([0 0; 1 0; 0 1], [1 2 3], [0 0]);';
  'griddata([0 1 0], [0 0 1], [1; 2; 3], 0.2, 0.2);';
  'interp1([1 2], 1.5);';
  'unwrap([0 4]);';
  'julian2cal(2451545);';
  'size(quaternion(1));';
  'q2str(quaternion(1));';
  'quaternion(1) * quaternion(2);';
  'q2rpy(quaternion(1));';
  'latex2mathml(''x^2'');';
  'c2dm(1, [1 1], 0.1);';
  'd2cm(1, [1 1], 0.1);';
  'ss2tf(-1, 1, 1, 0);';
  'tf2ss(1, [1 1]);';
  'zp2ss([], -1, 1);';
  'margin(0.5, [1 3 3 1]);';
  'dmargin(0.5, [1 0], 0.5);';
  'care(-1, 1, 1);';
  'dare(0.5, 1, 1);';
  'lyap(-1, 2);';
  'dlyap(0.5, 1);'
};
tic;
for i = 1:numel(statements)
  st = statements{i};
  n = loop_in_eval(st);
  assert(n == 3, sprintf('eval: %s ran %d passes', st, n));
  % The program's own functions are not seen from the library.
  if isempty(strfind(st, 'nothing')) && isempty(strfind(st, 'show'))
    n = lib_loop_count(st);
    assert(n == 3, sprintf('library: %s ran %d passes', st, n));
  end
end

% Each shape written out in a function of its own.
function n = shapes_in_function()
  n = 0;
  for k = 1:3
    fprintf('');
    toc;
    split('a,b', ',');
    strfind('abab', 'b');
    sandbox('q = 1;');
    eval('1;');
    feval(@nothing);
    nothing();
    apply(@nothing, {});
    n = n + 1;
  end
  w = 0;
  while w < 1000
    fprintf('');
    toc;
    split('a,b', ',');
    w = w + 1;
  end
  for c = [1 2; 3 4]
    toc;
    n = n + 1;
  end
endfunction
assert(shapes_in_function() == 5);

% Functions whose results are optional, and functions that always give one,
% as statements in a loop over a file.
function n = more_shapes()
  n = 0;
  fid = fopen('statement_calls.txt', 'w+');
  for k = 1:3
    fwrite(fid, 'ab');
    fseek(fid, 0, 'bof');
    fread(fid, 1);
    ftell(fid);
    redirect(1, 1);
    rng(1);
    sort([3 1 2]);
    unique([1 1]);
    md5('x');
    bitand(1, 3);
    clock;
    posixtime;
    map(@(x) x, {1, 2});
    cellfun(@(x) x, {1, 2});
    arrayfun(@(x) x, [1 2]);
    fevalx(@plus, 1, [1 2]);
    which('sin');
    quad(@(x) x, 0, 1);
    integral(@(x) x, 0, 1);
    optimset();
    fminbnd(@(x) x^2, [-1 1]);
    fminsearch(@(x) x^2, 1);
    fsolve(@(x) x, 1);
    fzero(@(x) x, [-1 2]);
    dumpvar(fid, 'v', [1 2]);
    dumpvar([1 2], fd=fid);
    upper('a');
    utf8encode('a');
    ellipke(0.5);
    ellipj(0.7, 0.3);
    cart2pol(1, 1, 1);
    nthroot(8, 3);
    n = n + 1;
  end
  fclose(fid);
endfunction
assert(more_shapes() == 3);

% The statement inside for, run as evaluated text in a function: the text
% counts its passes in n.
function n = loop_in_eval(st)
  n = 0;
  k = 0;
  eval(['for k = 1:3, ', st, ' n = n + 1; end']);
endfunction
