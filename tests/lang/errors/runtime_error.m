% An error stops the program: the message names the function and its line.
function r = inner(v)
  r = v(3);
endfunction

function r = outer(v)
  r = inner(v) + 1;
endfunction

x = outer([1 2]);
disp('never shown')
