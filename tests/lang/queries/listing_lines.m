% The lines of the function listings before and after a function of the
% library runs: a function not compiled yet stands in parentheses, a
% compiled one shows the line of its definition; globals and persistents by
% name; libraries with those they use.
use probes
info('l')
info('f')
info('m')
inmem()
feval('late');
inmem()
global shared
function r = counter()
  persistent calls
  r = 1;
endfunction
counter();
info('g')
info('p')
